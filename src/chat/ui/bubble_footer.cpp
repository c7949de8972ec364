#include "chat/ui/bubble_footer.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

namespace {

// Between the footer's parts, between source marks, and between a mark's icon and its text.
constexpr qreal partGap = 4;
constexpr qreal markGap = 8;
constexpr qreal iconGap = 3;
// The space that keeps the time apart from the marks.
constexpr qreal timeLead = 8;
constexpr int markIcon = 13;
constexpr int ackIcon = 14;
constexpr qreal chipHeight = 18;
constexpr qreal chipPadding = 6;

const QString iconFamily = QStringLiteral("Material Icons");

QFont glyphFont(int size) {
    QFont font(iconFamily);
    font.setPixelSize(size);
    return font;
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
        {QStringLiteral("clock"), QStringLiteral(u"\ue8b5")},
        {QStringLiteral("doubleTick"), QStringLiteral(u"\ue877")},
        {QStringLiteral("verifiedSeal"), QStringLiteral(u"\uef76")},
        {QStringLiteral("crossedShield"), QStringLiteral(u"\uf012")},
        {QStringLiteral("exclamation"), QStringLiteral(u"\ue001")},
    };
    return glyphs.value(name);
}

void BubbleFooter::setFacts(const QVariantMap& facts) {
    if (facts == _facts) return;
    _facts = facts;
    _layout();
    emit factsChanged();
}

void BubbleFooter::setPixelSize(int size) {
    if (size == _pixelSize || size <= 0) return;
    _pixelSize = size;
    _textFont.setPixelSize(size);
    _layout();
    emit layoutChanged();
}

void BubbleFooter::_setColour(QColor& slot, const QColor& colour) {
    if (slot == colour) return;
    slot = colour;
    update();
    emit coloursChanged();
}

void BubbleFooter::_layout() {
    _pieces.clear();
    _tips.clear();
    const QFontMetricsF metrics(_textFont);
    const qreal textHeight = metrics.height();
    const auto textWidth = [&](const QString& text) { return std::ceil(metrics.horizontalAdvance(text)); };

    const bool outgoing = _facts.value(QStringLiteral("outgoing")).toBool();
    const bool chip = _facts.value(QStringLiteral("relayChip")).toBool();
    const QVariantList marks = _facts.value(QStringLiteral("sourceMarks")).toList();
    bool markIcons = false;
    for (const QVariant& mark : marks)
        markIcons = markIcons || !glyphOf(mark.toMap().value(QStringLiteral("icon")).toString()).isEmpty();
    const qreal height = std::max(
        {textHeight, chip ? chipHeight : 0.0, outgoing ? qreal(ackIcon) : 0.0, markIcons ? qreal(markIcon) : 0.0});
    const auto centred = [&](qreal x, qreal width, qreal h) { return QRectF(x, (height - h) / 2, width, h); };

    qreal x = 0;
    for (int i = 0; i < marks.size(); ++i) {
        const QVariantMap mark = marks.at(i).toMap();
        if (i > 0) x += markGap;
        int tip = -1;
        if (const QString hint = mark.value(QStringLiteral("tooltip")).toString(); !hint.isEmpty()) {
            tip = int(_tips.size());
            _tips.append(hint);
        }
        const QString glyph = glyphOf(mark.value(QStringLiteral("icon")).toString());
        if (!glyph.isEmpty()) {
            _pieces.append(
                {Piece::Kind::glyph, centred(x, markIcon, markIcon), glyph, markIcon, QStringLiteral("outline"), tip});
            x += markIcon + iconGap;
        }
        const QString text = mark.value(QStringLiteral("text")).toString();
        const qreal width = textWidth(text);
        _pieces.append({Piece::Kind::text, centred(x, width, textHeight), text, 0, QStringLiteral("outline"), tip});
        x += width;
    }
    x += partGap;

    if (chip) {
        const QString count = QString::number(_facts.value(QStringLiteral("relayCount")).toLongLong());
        const qreal width = chipPadding + markIcon + iconGap + textWidth(count) + chipPadding;
        const int tip = int(_tips.size());
        _tips.append(_facts.value(QStringLiteral("relayHint")).toString());
        _pieces.append({Piece::Kind::chip, centred(x, width, chipHeight), QString(), 0, QString(), tip});
        _pieces.append({Piece::Kind::glyph, centred(x + chipPadding, markIcon, markIcon),
                        glyphOf(QStringLiteral("relay")), markIcon, QStringLiteral("outline"), tip});
        const qreal countX = x + chipPadding + markIcon + iconGap;
        _pieces.append({Piece::Kind::text, centred(countX, textWidth(count), textHeight), count, 0,
                        QStringLiteral("outline"), tip});
        x += width + partGap;
    }

    x += timeLead + partGap;
    const QString time = _facts.value(QStringLiteral("time")).toString();
    const qreal timeWidth = textWidth(time);
    _pieces.append({Piece::Kind::text, centred(x, timeWidth, textHeight), time, 0, QStringLiteral("time"), -1});
    x += timeWidth;

    _ack.clear();
    if (outgoing) {
        x += partGap;
        _ack = _facts.value(QStringLiteral("ack")).toString();
        if (_ack == QLatin1String("none")) _ack.clear();
        int tip = -1;
        if (const QString hint = _facts.value(QStringLiteral("ackHint")).toString(); !hint.isEmpty()) {
            tip = int(_tips.size());
            _tips.append(hint);
        }
        const QString glyph = glyphOf(_ack);
        // The place stays while there is no mark, so the time does not shift when one comes.
        _pieces.append({Piece::Kind::glyph, centred(x, ackIcon, ackIcon), glyph, ackIcon,
                        _facts.value(QStringLiteral("ackColour")).toString(), tip});
        x += ackIcon;
    }

    setImplicitSize(x, height);
    update();
}

QColor BubbleFooter::_colourOf(const QString& role) const {
    if (role == QLatin1String("time")) return _timeColor;
    if (role == QLatin1String("primary")) return _primary;
    if (role == QLatin1String("green")) return QColor(0x34, 0xA8, 0x53);
    if (role == QLatin1String("error")) return _error;
    return _outline;
}

QString BubbleFooter::tipAt(qreal x, qreal y) const {
    if (y < 0 || y > height()) return {};
    x -= std::max(0.0, width() - implicitWidth());
    for (const Piece& piece : _pieces)
        if (piece.tip >= 0 && x >= piece.rect.left() && x < piece.rect.right()) return _tips.value(piece.tip);
    // Between a mark's icon and its text counts as the mark.
    for (int i = 1; i < _pieces.size(); ++i) {
        const Piece& before = _pieces.at(i - 1);
        const Piece& after = _pieces.at(i);
        if (before.tip >= 0 && before.tip == after.tip && x >= before.rect.right() && x < after.rect.left())
            return _tips.value(before.tip);
    }
    return {};
}

void BubbleFooter::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // Right-aligned within a wider item.
    painter->translate(std::max(0.0, width() - implicitWidth()), 0);
    for (const Piece& piece : _pieces) {
        switch (piece.kind) {
            case Piece::Kind::chip: {
                QColor fill = _onSurface;
                fill.setAlphaF(0.08f);
                painter->setPen(Qt::NoPen);
                painter->setBrush(fill);
                painter->drawRoundedRect(piece.rect, chipHeight / 2, chipHeight / 2);
                break;
            }
            case Piece::Kind::glyph:
                if (piece.text.isEmpty()) break;
                painter->setFont(glyphFont(piece.glyphSize));
                painter->setPen(_colourOf(piece.role));
                painter->drawText(piece.rect, Qt::AlignCenter, piece.text);
                break;
            case Piece::Kind::text:
                painter->setFont(_textFont);
                painter->setPen(_colourOf(piece.role));
                painter->drawText(piece.rect, Qt::AlignLeft | Qt::AlignVCenter, piece.text);
                break;
        }
    }
}
