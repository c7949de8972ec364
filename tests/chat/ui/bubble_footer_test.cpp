// The bubble's footer line: where its marks, chip, time and delivery mark go, which hint lies
// under a point, and that it draws.
#include "chat/ui/bubble_footer.h"
#include "chat/ui/bubble_facts.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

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

// The source marks' words and numbers (RX, hops, S/R, the gateway count) are text: they take the
// time's colour, which reads as text on every bubble, and only icons take the outline's grey.
TEST(BubbleFooter, ItsWordsAndNumbersAreDrawnInTheTextColour) {
    Message m = radioText();
    m.relayCount = 3;
    m.mirrorId = 42;
    BubbleFooter footer;
    footer.setFacts(factsOf(m, true));
    int texts = 0;
    for (const auto& piece : footer.pieces()) {
        if (piece.kind != BubbleFooter::Piece::Kind::text) continue;
        ++texts;
        EXPECT_EQ(piece.role, QStringLiteral("time")) << piece.text.toStdString();
    }
    EXPECT_GE(texts, 4) << "RX, hops, S/R, the gateway count and the time";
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
