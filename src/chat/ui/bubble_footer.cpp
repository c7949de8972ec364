#include "chat/ui/bubble_footer.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>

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
                painter->drawText(rect, Qt::AlignCenter, piece.text);
                break;
            case Piece::Kind::text:
                painter->setFont(_textFont);
                painter->setPen(_colourOf(piece.role));
                painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, piece.text);
                break;
        }
    }
}
