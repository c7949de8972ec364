// The bubble's footer line: where its marks, chip, time and delivery mark go, which hint lies
// under a point, and that it draws.
#include "chat/ui/bubble_footer.h"
#include "chat/ui/bubble_facts.h"
#include "kit/kit.h"
#include "kit/theme.h"
#include "settings/appearance.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQuickWindow>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

Message radioText() {
    Message m;
    m.packetId = 7;
    m.fromNum = 0x1234;
    m.toNum = 0xFFFFFFFFLL;
    m.body = QStringLiteral("привет");
    m.rxTime = QDateTime(QDate(2026, 3, 1), QTime(9, 5), Qt::LocalTime);
    m.heardOnRadio = true;
    m.hopStart = 3;
    m.hopLimit = 3;
    m.rxSnr = 6.25;
    m.rxRssi = -90;
    return m;
}

Message sent(AckState state) {
    Message m = radioText();
    m.isOutgoing = true;
    m.heardOnRadio = false;
    m.ackState = state;
    return m;
}

QVariantMap factsOf(const Message& m, bool mirrorOn = false) {
    return bubbleFacts(BubbleInput{m, BubblePos::single, false, false, mirrorOn}).toVariant();
}

QList<QString> textsOf(const BubbleFooter& footer) {
    QList<QString> texts;
    for (const auto& piece : footer.pieces()) texts.append(piece.text);
    return texts;
}

QPointF centreOf(const BubbleFooter& footer, const QString& text) {
    for (const auto& piece : footer.pieces())
        if (piece.text == text) return piece.rect.center();
    ADD_FAILURE() << "no piece " << text.toStdString();
    return {-1, -1};
}

// Footers shown in a window over a plain background, beside what a painter draws of them there.
class ShownFooters {
public:
    static constexpr QRgb background = qRgb(246, 244, 238);

    explicit ShownFooters(QSize size = {420, 240}) {
        _window.setColor(QColor::fromRgb(background));
        _window.resize(size);
    }

    BubbleFooter& add(const QVariantMap& facts, QPointF at, qreal extraWidth = 0) {
        auto* footer = new BubbleFooter(_window.contentItem());
        footer->setFacts(facts);
        footer->setPosition(at);
        footer->setSize({footer->implicitWidth() + extraWidth, footer->implicitHeight()});
        _footers.append(footer);
        return *footer;
    }
    const QList<BubbleFooter*>& footers() const { return _footers; }

    bool show() {
        _window.show();
        return QTest::qWaitForWindowExposed(&_window);
    }
    // In device pixels, as the window shows them.
    QImage grab() { return _window.grabWindow().convertToFormat(QImage::Format_ARGB32); }
    QImage painted() const {
        const qreal ratio = _window.effectiveDevicePixelRatio();
        QImage image(_window.size() * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(background);
        QPainter painter(&image);
        for (const BubbleFooter* footer : _footers) {
            painter.save();
            painter.translate(footer->position());
            // What lies outside the footer is not its to draw.
            painter.setClipRect(QRectF(QPointF(0, 0), footer->size()));
            footer->paint(&painter);
            painter.restore();
        }
        return image;
    }
    // A footer's place and a little around it, in device pixels.
    QRect around(const BubbleFooter& footer) const {
        const qreal ratio = _window.effectiveDevicePixelRatio();
        return QRectF(footer.position() * ratio, footer.size() * ratio).toAlignedRect().adjusted(-3, -3, 3, 3);
    }

private:
    QQuickWindow _window;
    QList<BubbleFooter*> _footers;
};

// The pixels of `area` that differ by more than `by` in a channel.
int differing(const QImage& one, const QImage& other, const QRect& area, int by = 24) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb a = one.pixel(x, y);
            const QRgb b = other.pixel(x, y);
            count += std::abs(qRed(a) - qRed(b)) > by || std::abs(qGreen(a) - qGreen(b)) > by ||
                     std::abs(qBlue(a) - qBlue(b)) > by;
        }
    return count;
}

int drawnPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += image.pixel(x, y) != ShownFooters::background;
    return count;
}

}  // namespace

TEST(BubbleFooter, MarksTimeAndHintsOfAnIncomingRadioMessage) {
    BubbleFooter footer;
    footer.setFacts(factsOf(radioText()));
    const QList<QString> expected = {BubbleFooter::glyphOf(QStringLiteral("radio")),
                                     QStringLiteral("RX"),
                                     BubbleFooter::glyphOf(QStringLiteral("branch")),
                                     QStringLiteral("0"),
                                     QStringLiteral("S 6.3 · R -90"),
                                     QStringLiteral("09:05")};
    EXPECT_EQ(textsOf(footer), expected);
    EXPECT_TRUE(footer.ack().isEmpty()) << "incoming messages have no delivery mark";
    // Left to right, without overlaps.
    for (qsizetype i = 1; i < footer.pieces().size(); ++i)
        EXPECT_GE(footer.pieces()[i].rect.left(), footer.pieces()[i - 1].rect.right()) << i;
    EXPECT_EQ(footer.implicitWidth(), std::ceil(footer.pieces().last().rect.right()));
    footer.setSize({footer.implicitWidth(), footer.implicitHeight()});

    const qreal y = footer.implicitHeight() / 2;
    struct Case {
        QString over;
        QString tip;
    };
    const Case cases[] = {
        {BubbleFooter::glyphOf(QStringLiteral("radio")), QStringLiteral("Слышно в эфире")},
        {QStringLiteral("RX"), QStringLiteral("Слышно в эфире")},
        {QStringLiteral("0"), QStringLiteral("Хопов: 0")},
        {QStringLiteral("S 6.3 · R -90"), QString()},
        {QStringLiteral("09:05"), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(footer.tipAt(centreOf(footer, c.over).x(), y), c.tip) << c.over.toStdString();
    // Between the icon and the text of one mark still tells that mark; outside the line nothing.
    EXPECT_EQ(footer.tipAt(13.5, y), QStringLiteral("Слышно в эфире"));
    EXPECT_EQ(footer.tipAt(5, -1), QString());
    EXPECT_EQ(footer.tipAt(5, footer.height() + 1), QString());
}

TEST(BubbleFooter, DeliveryMarkKeepsItsPlaceAndTellsItsHint) {
    BubbleFooter footer;
    footer.setFacts(factsOf(sent(AckState::pending)));
    EXPECT_EQ(footer.ack(), QStringLiteral("clock"));
    const qreal pendingWidth = footer.implicitWidth();
    const QPointF time = centreOf(footer, QStringLiteral("09:05"));
    footer.setSize({footer.implicitWidth(), footer.implicitHeight()});
    EXPECT_EQ(footer.tipAt(footer.width() - 2, footer.height() / 2), QStringLiteral("Отправляется"));

    footer.setFacts(factsOf(sent(AckState::acked)));
    EXPECT_EQ(footer.ack(), QStringLiteral("doubleTick"));
    EXPECT_EQ(footer.implicitWidth(), pendingWidth) << "the time must not move when the mark changes";
    EXPECT_EQ(centreOf(footer, QStringLiteral("09:05")), time);
    EXPECT_EQ(footer.tipAt(footer.width() - 2, footer.height() / 2), QStringLiteral("Доставлено"));

    // As wide as its bubble, the time and the mark keep to the right edge.
    footer.setSize({footer.implicitWidth() + 50, footer.implicitHeight()});
    EXPECT_EQ(footer.tipAt(footer.width() - 2, footer.height() / 2), QStringLiteral("Доставлено"));
    EXPECT_EQ(footer.tipAt(footer.width() - 70, footer.height() / 2), QString()) << "the space between";
}

TEST(BubbleFooter, LockAndSignatureStandBeforeTheSourceMarks) {
    Message m = radioText();
    m.pkiEncrypted = true;
    m.xeddsaSigned = true;
    BubbleFooter footer;
    footer.setFacts(factsOf(m));
    ASSERT_GE(footer.pieces().size(), 3);
    EXPECT_EQ(footer.pieces()[0].text, BubbleFooter::glyphOf(QStringLiteral("lock")));
    EXPECT_EQ(footer.pieces()[0].role, QStringLiteral("green"));
    EXPECT_EQ(footer.pieces()[0].rect.width(), 12);
    EXPECT_EQ(footer.pieces()[1].text, BubbleFooter::glyphOf(QStringLiteral("pen")));
    EXPECT_EQ(footer.pieces()[2].text, BubbleFooter::glyphOf(QStringLiteral("radio")));
    footer.setSize({footer.implicitWidth(), footer.implicitHeight()});
    const qreal y = footer.height() / 2;
    EXPECT_EQ(footer.tipAt(footer.pieces()[0].rect.center().x(), y), QStringLiteral("Зашифровано"));
    EXPECT_EQ(footer.tipAt(footer.pieces()[1].rect.center().x(), y), QStringLiteral("Подпись отправителя проверена"));
}

TEST(BubbleFooter, GatewayChipStandsMidwayAndIsTappable) {
    Message m = radioText();
    m.relayCount = 3;
    m.mirrorId = 42;
    BubbleFooter off;
    off.setFacts(factsOf(m));
    EXPECT_FALSE(off.chipAt(off.implicitWidth() / 2, off.implicitHeight() / 2)) << "no chip with the mirror off";
    BubbleFooter on;
    on.setFacts(factsOf(m, true));
    EXPECT_EQ(on.facts().value(QStringLiteral("mirrorId")).toLongLong(), 42);
    ASSERT_TRUE(on.pieces().size() > off.pieces().size());
    EXPECT_GE(on.implicitHeight(), 18) << "the chip is 18 px high";

    on.setSize({on.implicitWidth() + 100, on.implicitHeight()});
    QRectF chip;
    QRectF marksEnd;
    QRectF time;
    for (const auto& piece : on.pieces()) {
        if (piece.kind == BubbleFooter::Piece::Kind::chip) chip = on.placed(piece);
        if (piece.text == QStringLiteral("S 6.3 · R -90")) marksEnd = on.placed(piece);
        if (piece.text == QLatin1String("09:05")) time = on.placed(piece);
    }
    ASSERT_FALSE(chip.isEmpty());
    EXPECT_NEAR(chip.left() - marksEnd.right(), time.left() - chip.right(), 0.5) << "midway between marks and time";
    EXPECT_EQ(time.right(), on.width());
    EXPECT_TRUE(on.chipAt(chip.center().x(), chip.center().y()));
    EXPECT_FALSE(on.chipAt(time.center().x(), time.center().y()));
    EXPECT_EQ(on.tipAt(chip.center().x(), on.height() / 2), QStringLiteral("Шлюзы: 3. Показать на карте"));
}

TEST(BubbleFooter, DrawsItsTextInTheGivenColours) {
    BubbleFooter footer;
    footer.setFacts(factsOf(sent(AckState::acked)));
    footer.setTimeColor(QColor(255, 0, 0));
    footer.setSize({footer.implicitWidth(), footer.implicitHeight()});
    QImage image(footer.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        footer.paint(&painter);
    }
    QRectF timeRect;
    for (const auto& piece : footer.pieces())
        if (piece.text == QLatin1String("09:05")) timeRect = piece.rect;
    int red = 0;
    int elsewhere = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 128) continue;
            if (timeRect.contains(x + 0.5, y + 0.5) && c.red() > 200 && c.green() < 60)
                ++red;
            else if (!timeRect.contains(x + 0.5, y + 0.5))
                ++elsewhere;
        }
    EXPECT_GT(red, 10) << "the time is drawn in its colour";
    EXPECT_GT(elsewhere, 0) << "the marks and the delivery mark are drawn";
}

// A source mark (its icon and its text: RX, hops, S/R) and the gateway chip's icon and count are
// drawn in the outline colour. They carry words and figures, so where the outline does not read
// as small text (4.5:1) on the bubble, or on the chip over it, they take its hue made readable.
// The time keeps its own colour, the signature mark the outline. Every bubble fill of each theme.
TEST(BubbleFooter, MarksAndTheChipTakeTheOutlineReadableOnTheirBubble) {
    Message m = radioText();
    m.relayCount = 3;
    m.mirrorId = 42;
    m.xeddsaSigned = true;
    for (const AppTheme choice : {AppTheme::light, AppTheme::dark, AppTheme::black}) {
        Theme theme(nullptr);
        theme.setChoice(choice);
        const std::pair<const char*, QColor> fills[] = {{"another's bubble", theme.surfaceContainerHigh()},
                                                        {"an own bubble", theme.primaryContainer()},
                                                        {"a mention's bubble", theme.mentionBubble()},
                                                        {"a highlighted bubble", theme.tertiaryContainer()}};
        for (const auto& [name, fill] : fills) {
            const std::string where = appThemeName(choice).toStdString() + ", " + name;
            BubbleFooter footer;
            footer.setFacts(factsOf(m, true));
            footer.setOutline(theme.outline());
            footer.setTimeColor(theme.onSurfaceVariant());
            footer.setOnSurface(theme.onSurface());
            footer.setBackground(fill);
            // What the chip's icon and count stand on: its fill laid over the bubble.
            std::optional<QColor> chip;
            int marks = 0;
            int chipParts = 0;
            // A mark's icon and its text are one colour, as the chip's icon and count are.
            QSet<QRgb> markColours;
            QSet<QRgb> chipColours;
            for (const auto& piece : footer.pieces()) {
                const QColor drawn = footer.colourOf(piece);
                const std::string what = where + ": " + piece.text.toStdString();
                if (piece.kind == BubbleFooter::Piece::Kind::chip) {
                    const float a = float(drawn.alphaF());
                    chip = QColor::fromRgbF(float(drawn.redF()) * a + float(fill.redF()) * (1 - a),
                                            float(drawn.greenF()) * a + float(fill.greenF()) * (1 - a),
                                            float(drawn.blueF()) * a + float(fill.blueF()) * (1 - a));
                    continue;
                }
                if (piece.text == QLatin1String("09:05")) {
                    EXPECT_EQ(drawn.name(), theme.onSurfaceVariant().name()) << what;
                    chip.reset();
                    continue;
                }
                if (piece.text == BubbleFooter::glyphOf(QStringLiteral("pen"))) {
                    EXPECT_EQ(drawn.name(), theme.outline().name()) << what;
                    continue;
                }
                const bool onChip = chip.has_value();
                const QColor under = onChip ? *chip : fill;
                (onChip ? chipParts : marks) += 1;
                (onChip ? chipColours : markColours).insert(drawn.rgba());
                EXPECT_GE(kit::contrastRatio(drawn, under), kit::textContrast)
                    << what << " in " << drawn.name().toStdString() << " on " << under.name().toStdString();
                if (kit::contrastRatio(theme.outline(), under) >= kit::textContrast)
                    EXPECT_EQ(drawn.name(), theme.outline().name()) << what << ": the outline reads there as it is";
                else
                    EXPECT_NEAR(drawn.hslHueF(), theme.outline().hslHueF(), 0.01)
                        << what << " in " << drawn.name().toStdString() << ": not the outline's hue";
            }
            EXPECT_EQ(marks, 5) << where << ": RX with its icon, the hops with theirs, S/R";
            EXPECT_EQ(chipParts, 2) << where << ": the chip's icon and count";
            EXPECT_EQ(markColours.size(), 1) << where;
            EXPECT_EQ(chipColours.size(), 1) << where;
        }
    }
}

// The footer draws its texts from layouts kept between footers: each comes out exactly as the
// painter's own drawText draws it, whether it fits its box or is cut by it, in the text font and
// in the icon font, drawn first or again from the kept layout.
TEST(BubbleFooter, KeptLayoutsDrawExactlyAsThePainterDraws) {
    QFont text = QGuiApplication::font();
    text.setPixelSize(11);
    QFont icons(QStringLiteral("Material Icons"));
    icons.setPixelSize(13);
    struct Case {
        const char* name;
        QFont font;
        QRectF rect;
        int flags;
        QString text;
    };
    const Case cases[] = {
        {"time", text, {3.5, 2, 40, 16}, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("04:31")},
        {"figures", text, {0, 0, 90, 16}, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("S 6.5 · R -92")},
        {"cut short", text, {1, 1, 20, 8}, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Сообщение")},
        {"glyph", icons, {10.25, 3, 13, 16}, Qt::AlignCenter, BubbleFooter::glyphOf(QStringLiteral("radio"))},
        {"glyph in a narrow box",
         icons,
         {2, 2, 6, 6},
         Qt::AlignCenter,
         BubbleFooter::glyphOf(QStringLiteral("branch"))},
        {"top left", text, {5, 5, 80, 30}, Qt::AlignLeft, QStringLiteral("RX")},
        // Not laid out ahead: drawn by the painter itself.
        {"two lines", text, {0, 0, 90, 40}, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("a\nb")},
        {"right", text, {0, 0, 90, 16}, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("RX")},
    };
    const auto drawn = [](const Case& c, bool kept) {
        QImage image(100, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(c.font);
        painter.setPen(QColor(20, 40, 60));
        if (kept)
            BubbleFooter::drawLine(&painter, c.rect, c.flags, c.text);
        else
            painter.drawText(c.rect, c.flags, c.text);
        return image;
    };
    for (const Case& c : cases) {
        const QImage expected = drawn(c, false);
        EXPECT_EQ(drawn(c, true), expected) << c.name << ", laid out";
        EXPECT_EQ(drawn(c, true), expected) << c.name << ", from the kept layout";
        bool painted = false;
        for (int y = 0; y < expected.height() && !painted; ++y)
            for (int x = 0; x < expected.width() && !painted; ++x) painted = qAlpha(expected.pixel(x, y)) != 0;
        EXPECT_TRUE(painted) << c.name << " draws something";
    }
}

// On screen, each footer shows what its painter draws: marks, figures, the chip, the time and the
// delivery mark, wider than its line (the time and the chip move right), narrower (cut at its
// edge), and the same footer again elsewhere (drawn from the pictures of the first).
TEST(BubbleFooter, ShowsWhatItsPainterDraws) {
    Message locked = radioText();
    locked.pkiEncrypted = true;
    locked.xeddsaSigned = true;
    Message relayed = radioText();
    relayed.relayCount = 3;
    relayed.mirrorId = 42;
    Message failed = sent(AckState::failed);
    struct Case {
        const char* name;
        QVariantMap facts;
        QPointF at;
        qreal extraWidth;
    };
    const Case cases[] = {
        {"incoming radio message", factsOf(radioText()), {6, 4}, 0},
        {"pending", factsOf(sent(AckState::pending)), {6, 30}, 0},
        {"delivered, wider than its line", factsOf(sent(AckState::acked)), {150, 30}, 60},
        {"failed", factsOf(failed), {6, 56}, 0},
        {"lock and signature", factsOf(locked), {6, 82}, 0},
        {"gateway chip, wider than its line", factsOf(relayed, true), {6, 108}, 90},
        {"narrower than its line", factsOf(radioText()), {6, 140}, -40},
        {"the first again, elsewhere", factsOf(radioText()), {203, 166}, 0},
        {"the time half a pixel on", factsOf(sent(AckState::acked)), {6, 192}, 7.5},
    };
    ShownFooters shown;
    for (const Case& c : cases) shown.add(c.facts, c.at, c.extraWidth);
    ASSERT_TRUE(shown.show());
    const QImage onScreen = shown.grab();
    const QImage painted = shown.painted();
    for (qsizetype i = 0; i < shown.footers().size(); ++i) {
        const Case& c = cases[i];
        const QRect area = shown.around(*shown.footers().at(i));
        EXPECT_GT(drawnPixels(painted, area), 50) << c.name << " draws its line";
        ASSERT_EQ(onScreen.size(), painted.size());
        EXPECT_EQ(differing(onScreen, painted, area), 0) << c.name;
    }
}

// The pictures of many footers fill more than one page: each footer still shows what its painter
// draws, those drawn from a page that filled up as well as those drawn from the next, and a piece
// too large for any page is shown from a picture of its own.
TEST(BubbleFooter, FootersShowWhatTheyDrawAcrossFullPages) {
    ShownFooters shown({1260, 980});
    // Every footer a minute apart, its time a fraction of a pixel along: no two share a picture.
    // (More pages of pictures than a window keeps, at a device pixel ratio of 1.)
    for (int i = 0; i < 145; ++i) {
        Message m = i % 2 ? radioText() : sent(AckState::acked);
        m.rxTime = m.rxTime.addSecs(qint64(i) * 60);
        shown.add(factsOf(m), {6.0 + (i % 5) * 250, 6.0 + (i / 5) * 22}, (i % 9) * 0.37);
    }
    BubbleFooter& large = shown.add(factsOf(radioText()), {6, 660});
    large.setPixelSize(260);
    large.setSize({std::min(large.implicitWidth(), 1240.0), large.implicitHeight()});
    qreal widest = 0;
    for (const auto& piece : large.pieces()) widest = std::max(widest, piece.rect.width());
    ASSERT_GT(widest, 520) << "a piece of the large footer is wider than a page";
    ASSERT_TRUE(shown.show());
    const QImage onScreen = shown.grab();
    const QImage painted = shown.painted();
    ASSERT_EQ(onScreen.size(), painted.size());
    for (qsizetype i = 0; i < shown.footers().size(); ++i) {
        const QRect area = shown.around(*shown.footers().at(i));
        EXPECT_GT(drawnPixels(painted, area), 50) << "footer " << i << " draws its line";
        EXPECT_EQ(differing(onScreen, painted, area), 0) << "footer " << i;
    }
}

// A change of a colour (as a theme change sets them), of the facts or of the width reaches the
// footers on screen at the next frame.
TEST(BubbleFooter, ChangesReachTheShownFooter) {
    Message relayed = radioText();
    relayed.relayCount = 3;
    relayed.mirrorId = 42;
    ShownFooters shown;
    shown.add(factsOf(relayed, true), {6, 6}, 20);
    shown.add(factsOf(sent(AckState::acked)), {6, 40});
    shown.add(factsOf(sent(AckState::failed)), {6, 74});
    ASSERT_TRUE(shown.show());
    struct Change {
        const char* name;
        std::function<void(BubbleFooter&)> make;
    };
    const Change changes[] = {
        {"the time's colour", [](BubbleFooter& f) { f.setTimeColor(QColor(200, 30, 30)); }},
        {"the outline", [](BubbleFooter& f) { f.setOutline(QColor(30, 160, 40)); }},
        // The green reads less than 4.5:1 on white: the marks take it darker.
        {"the bubble's fill", [](BubbleFooter& f) { f.setBackground(Qt::white); }},
        {"the chip's fill", [](BubbleFooter& f) { f.setOnSurface(QColor(0, 0, 255)); }},
        {"the primary colour", [](BubbleFooter& f) { f.setPrimary(QColor(230, 120, 0)); }},
        {"the error colour", [](BubbleFooter& f) { f.setError(QColor(120, 0, 160)); }},
        {"the delivery",
         [](BubbleFooter& f) {
             if (f.ack() == QLatin1String("doubleTick")) f.setFacts(factsOf(sent(AckState::pending)));
         }},
        {"the width", [](BubbleFooter& f) { f.setWidth(f.width() + 30); }},
        {"the text size",
         [](BubbleFooter& f) {
             f.setPixelSize(13);
             f.setSize({f.implicitWidth(), f.implicitHeight()});
         }},
    };
    QImage before = shown.grab();
    const QRect all(0, 0, before.width(), before.height());
    EXPECT_EQ(differing(before, shown.painted(), all), 0) << "as first shown";
    for (const Change& change : changes) {
        for (BubbleFooter* footer : shown.footers()) change.make(*footer);
        const QImage after = shown.grab();
        // The chip's fill is faint: a change of it moves a channel by a twelfth of the colour's.
        EXPECT_GT(differing(after, before, all, 8), 0) << change.name << " did not reach the screen";
        EXPECT_EQ(differing(after, shown.painted(), all), 0) << change.name;
        before = after;
    }
}

// The software renderer (where there is no OpenGL, or QT_QUICK_BACKEND=software asks for it) draws
// no geometry of the footer's own kind: there the footer shows one picture of itself. The cases
// that compare the screen with the painter run again in a program of their own drawn that way (the
// renderer is chosen once, before the first window).
TEST(BubbleFooter, ShowsWhatItDrawsWithTheSoftwareRenderer) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=BubbleFooter.ShowsWhatItsPainterDraws:BubbleFooter."
                                "FootersShowWhatTheyDrawAcrossFullPages:BubbleFooter.ChangesReachTheShownFooter")});
    ASSERT_TRUE(child.waitForStarted(30000));
    ASSERT_TRUE(child.waitForFinished(120000)) << "the run with the software renderer did not end";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << "the run with the software renderer failed (its output is above)";
}
