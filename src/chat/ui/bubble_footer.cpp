#include "chat/ui/bubble_footer.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {

// Between a mark and what follows, between source marks, between a mark's icon and its text.
constexpr qreal markAfter = 4;
constexpr qreal markGap = 8;
constexpr qreal iconGap = 3;
// Around the gateway chip; before the time when there is no chip.
constexpr qreal chipMargin = 8;
constexpr qreal timeLead = 12;
constexpr qreal ackLead = 4;
constexpr int lockIcon = 12;
constexpr int markIcon = 13;
constexpr int ackIcon = 14;
constexpr qreal chipHeight = 18;
constexpr qreal chipPadding = 6;

const QString iconFamily = QStringLiteral("Material Icons");

// The width of a text in a font, rounded up; measured once per font, since the footers of a chat
// repeat the same few texts (times, "RX", hop counts, signal figures).
qreal measuredWidth(const QString& fontKey, const QFontMetricsF& metrics, const QString& text) {
    static QString measuredFont;
    static QHash<QString, qreal> widths;
    if (fontKey != measuredFont || widths.size() > 4096) {
        widths.clear();
        measuredFont = fontKey;
    }
    const auto found = widths.constFind(text);
    if (found != widths.constEnd()) return *found;
    const qreal width = std::ceil(metrics.horizontalAdvance(text));
    widths.insert(text, width);
    return width;
}

QFont glyphFont(int size) {
    QFont font(iconFamily);
    font.setPixelSize(size);
    return font;
}

// A one-line text laid out as QPainter::drawText lays it out: the painter's text direction, no
// wrapping, the line at the top left and as high as its ascent and descent.
struct LaidOutLine {
    std::unique_ptr<QTextLayout> layout;
    qreal width = 0;
    qreal height = 0;
    qreal advance = 0;
};

// The layouts of the texts drawn on this thread (each render thread draws its window's footers),
// by font and text; started afresh when it grows past a screenful of distinct texts.
LaidOutLine& laidOutLine(const QFont& font, Qt::LayoutDirection direction, const QString& text) {
    struct Key {
        QFont font;
        Qt::LayoutDirection direction;
        QString text;
        bool operator==(const Key& other) const {
            return direction == other.direction && text == other.text && font == other.font;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& key) const { return qHash(key.text) ^ qHash(key.font) ^ size_t(key.direction); }
    };
    thread_local std::unordered_map<Key, LaidOutLine, KeyHash> lines;
    if (lines.size() > 2048) lines.clear();
    Key key{font, direction, text};
    const auto found = lines.find(key);
    if (found != lines.end()) return found->second;
    LaidOutLine line;
    line.layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    line.layout->setTextOption(option);
    line.layout->setCacheEnabled(true);
    line.layout->beginLayout();
    QTextLine only = line.layout->createLine();
    only.setLineWidth(0x01000000);
    only.setPosition(QPointF(0, 0));
    line.height = only.ascent() + only.descent();
    line.width = only.naturalTextWidth();
    line.advance = only.horizontalAdvance();
    line.layout->endLayout();
    return lines.emplace(std::move(key), std::move(line)).first->second;
}

}  // namespace

BubbleFooter::BubbleFooter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    _textFont = QGuiApplication::font();
    _textFont.setPixelSize(_pixelSize);
}

QString BubbleFooter::glyphOf(const QString& name) {
    static const QHash<QString, QString> glyphs = {
        {QStringLiteral("radio"), QStringLiteral(u"\ue51e")},
        {QStringLiteral("branch"), QStringLiteral(u"\ue0b6")},
        {QStringLiteral("globe"), QStringLiteral(u"\ue894")},
        {QStringLiteral("relay"), QStringLiteral(u"\uebba")},
        {QStringLiteral("lock"), QStringLiteral(u"\ue897")},
        {QStringLiteral("pen"), QStringLiteral(u"\ue3c9")},
        {QStringLiteral("clock"), QStringLiteral(u"\ue8b5")},
        {QStringLiteral("doubleTick"), QStringLiteral(u"\ue877")},
        {QStringLiteral("verifiedSeal"), QStringLiteral(u"\uef76")},
        {QStringLiteral("crossedShield"), QStringLiteral(u"\uf012")},
        {QStringLiteral("exclamation"), QStringLiteral(u"\ue001")},
    };
    return glyphs.value(name);
}

void BubbleFooter::setFacts(const QVariantMap& facts) { setBubble(BubbleFacts::fromVariant(facts)); }

void BubbleFooter::setBubble(const BubbleFacts& facts) {
    if (facts == _facts) return;
    _facts = facts;
    _relayout();
    emit factsChanged();
}

void BubbleFooter::setPixelSize(int size) {
    if (size == _pixelSize || size <= 0) return;
    _pixelSize = size;
    _textFont.setPixelSize(size);
    _relayout();
    emit layoutChanged();
}

void BubbleFooter::setTopPadding(int padding) {
    if (padding == _topPadding || padding < 0) return;
    _topPadding = padding;
    _relayout();
    emit layoutChanged();
}

void BubbleFooter::_setColour(QColor& slot, const QColor& colour) {
    if (slot == colour) return;
    slot = colour;
    update();
    emit coloursChanged();
}

void BubbleFooter::componentComplete() {
    QQuickPaintedItem::componentComplete();
    _layout();
}

void BubbleFooter::_relayout() {
    // Made from QML, the item is laid out once all its properties are set.
    if (isComponentComplete()) _layout();
}

void BubbleFooter::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width()) update();
}

void BubbleFooter::_layout() {
    _pieces.clear();
    _tips.clear();
    const QFontMetricsF metrics(_textFont);
    const QString fontKey = _textFont.key();
    const qreal textHeight = metrics.height();
    const auto textWidth = [&](const QString& text) { return measuredWidth(fontKey, metrics, text); };
    const auto hint = [&](const QString& text) {
        if (text.isEmpty()) return -1;
        _tips.append(text);
        return int(_tips.size()) - 1;
    };

    const bool outgoing = _facts.outgoing;
    const bool chip = _facts.relayChip;
    const bool locked = _facts.pkiEncrypted;
    const bool signedBySender = _facts.signedBySender;
    const QList<SourceMarkFact>& marks = _facts.sourceMarks;
    bool markIcons = false;
    for (const SourceMarkFact& mark : marks) markIcons = markIcons || !glyphOf(mark.icon).isEmpty();
    const qreal height = std::max(
        {textHeight, chip ? chipHeight : 0.0, outgoing ? qreal(ackIcon) : 0.0, markIcons ? qreal(markIcon) : 0.0});
    const auto centred = [&](qreal x, qreal width, qreal h) {
        return QRectF(x, _topPadding + (height - h) / 2, width, h);
    };

    qreal x = 0;
    int flex = 0;
    const auto glyph = [&](const QString& name, int size, const QString& role, int tip) {
        _pieces.append({Piece::Kind::glyph, centred(x, size, size), glyphOf(name), size, role, tip, flex});
        x += size;
    };
    const auto text = [&](const QString& content, const QString& role, int tip) {
        const qreal width = textWidth(content);
        _pieces.append({Piece::Kind::text, centred(x, width, textHeight), content, 0, role, tip, flex});
        x += width;
    };

    if (locked) {
        glyph(QStringLiteral("lock"), lockIcon, QStringLiteral("green"), hint(QStringLiteral("Зашифровано")));
        x += markAfter;
    }
    if (signedBySender) {
        glyph(QStringLiteral("pen"), lockIcon, QStringLiteral("outline"),
              hint(QStringLiteral("Подпись отправителя проверена")));
        x += markAfter;
    }
    for (int i = 0; i < marks.size(); ++i) {
        const SourceMarkFact& mark = marks.at(i);
        if (i > 0) x += markGap;
        const int tip = hint(mark.tooltip);
        if (!glyphOf(mark.icon).isEmpty()) {
            glyph(mark.icon, markIcon, QStringLiteral("outline"), tip);
            x += iconGap;
        }
        // Words and numbers in the time's colour, which reads as text on every bubble; the
        // outline's grey is for icons only.
        text(mark.text, QStringLiteral("time"), tip);
    }

    ++flex;
    if (chip) {
        x += chipMargin;
        const QString count = QString::number(_facts.relayCount);
        const qreal width = chipPadding + markIcon + iconGap + textWidth(count) + chipPadding;
        const int tip = hint(_facts.relayHint);
        _pieces.append({Piece::Kind::chip, centred(x, width, chipHeight), QString(), 0, QString(), tip, flex});
        x += chipPadding;
        glyph(QStringLiteral("relay"), markIcon, QStringLiteral("outline"), tip);
        x += iconGap;
        text(count, QStringLiteral("time"), tip);
        x += chipPadding + chipMargin;
        ++flex;
    } else {
        x += timeLead;
    }
    text(_facts.time, QStringLiteral("time"), -1);

    _ack.clear();
    if (outgoing) {
        x += ackLead;
        _ack = choiceName(_facts.ack);
        // The place stays while there is no mark, so the time does not shift when one comes.
        glyph(_ack, ackIcon, choiceName(_facts.ackColour), hint(_facts.ackHint));
    }
    _flexCount = flex;

    setImplicitSize(x, _topPadding + height);
    update();
}

QRectF BubbleFooter::placed(const Piece& piece) const {
    const qreal extra = std::max(0.0, width() - implicitWidth());
    return piece.rect.translated(extra * piece.flexBefore / std::max(1, _flexCount), 0);
}

QColor BubbleFooter::_colourOf(const QString& role) const {
    if (role == QLatin1String("time")) return _timeColor;
    if (role == QLatin1String("primary")) return _primary;
    if (role == QLatin1String("green")) return QColor(0x34, 0xA8, 0x53);
    if (role == QLatin1String("error")) return _error;
    return _outline;
}

QString BubbleFooter::tipAt(qreal x, qreal y) const {
    if (y < _topPadding || y > height()) return {};
    for (const Piece& piece : _pieces) {
        const QRectF rect = placed(piece);
        if (piece.tip >= 0 && x >= rect.left() && x < rect.right()) return _tips.value(piece.tip);
    }
    // Between a mark's icon and its text counts as the mark.
    for (int i = 1; i < _pieces.size(); ++i) {
        const Piece& before = _pieces.at(i - 1);
        const Piece& after = _pieces.at(i);
        if (before.tip >= 0 && before.tip == after.tip && x >= placed(before).right() && x < placed(after).left())
            return _tips.value(before.tip);
    }
    return {};
}

bool BubbleFooter::chipAt(qreal x, qreal y) const {
    for (const Piece& piece : _pieces)
        if (piece.kind == Piece::Kind::chip) return placed(piece).contains(QPointF(x, y));
    return false;
}

void BubbleFooter::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    for (const Piece& piece : _pieces) {
        const QRectF rect = placed(piece);
        switch (piece.kind) {
            case Piece::Kind::chip: {
                QColor fill = _onSurface;
                fill.setAlphaF(0.08f);
                painter->setPen(Qt::NoPen);
                painter->setBrush(fill);
                painter->drawRoundedRect(rect, chipHeight / 2, chipHeight / 2);
                break;
            }
            case Piece::Kind::glyph:
                if (piece.text.isEmpty()) break;
                painter->setFont(glyphFont(piece.glyphSize));
                painter->setPen(_colourOf(piece.role));
                drawLine(painter, rect, Qt::AlignCenter, piece.text);
                break;
            case Piece::Kind::text:
                painter->setFont(_textFont);
                painter->setPen(_colourOf(piece.role));
                drawLine(painter, rect, Qt::AlignLeft | Qt::AlignVCenter, piece.text);
                break;
        }
    }
}

void BubbleFooter::drawLine(QPainter* painter, const QRectF& rect, int flags, const QString& text) {
    // Texts the painter would break, expand, mark or decorate, trailing spaces and alignments other
    // than left and centred: its own way.
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QLatin1Char('&') ||
               c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
    const QFont& font = painter->font();
    if (!plain || text.isEmpty() || text.back().isSpace() || font.underline() || font.overline() || font.strikeOut() ||
        (flags & ~int(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) != 0 ||
        (flags & (Qt::AlignRight | Qt::AlignJustify | Qt::AlignAbsolute | Qt::AlignBottom | Qt::AlignBaseline)) != 0) {
        painter->drawText(rect, flags, text);
        return;
    }
    if (painter->pen().style() == Qt::NoPen) return;
    const LaidOutLine& line = laidOutLine(font, painter->layoutDirection(), text);
    const qreal yoff = (flags & Qt::AlignVCenter) ? (rect.height() - line.height) / 2 : 0;
    const bool centred = flags & Qt::AlignHCenter;
    const QRectF bounds(rect.x() + (centred ? (rect.width() - line.width) / 2 : 0), rect.y() + yoff, line.width,
                        line.height);
    const bool clipped = !rect.contains(bounds);
    if (clipped) {
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
    }
    const qreal xoff = centred ? (rect.width() - line.advance) / 2 : 0;
    line.layout->lineAt(0).draw(painter, QPointF(rect.x() + xoff, rect.y() + yoff));
    if (clipped) painter->restore();
}
