/*
 * Holds the layout, colour and label rules as plain functions, with a thin QML object over them.
 */
#include "shell/kit.h"

#include <QJSEngine>

#include <algorithm>
#include <cmath>

namespace kit {

bool isWide(double windowWidth) { return windowWidth >= wideFrom; }

std::optional<int> splitListWidth(double windowWidth) {
    if (!isWide(windowWidth)) return std::nullopt;
    // 1000 gives 300; 840 gives 252, raised to 260; 1400 gives 420, cut to 380.
    return std::clamp(int(std::floor(windowWidth * 0.3)), 260, 380);
}

bool avatarNeedsRing(const QColor& fill, const QColor& surface) {
    const auto luma = [](const QColor& c) { return 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF(); };
    return std::abs(luma(fill) - luma(surface)) < 0.15;
}

// The top byte is ignored: 0x12345678 gives red 0x34, green 0x56, blue 0x78.
QColor nodeColor(quint32 nodeNum) { return QColor((nodeNum >> 16) & 0xFF, (nodeNum >> 8) & 0xFF, nodeNum & 0xFF); }

QColor avatarTextColor(const QColor& fill) {
    const double luminance = 0.299 * fill.redF() + 0.587 * fill.greenF() + 0.114 * fill.blueF();
    return luminance > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
}

QString avatarText(const QString& shortName) {
    const QString trimmed = shortName.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed;
}

QString badgeText(int count) {
    if (count <= 0) return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

}  // namespace kit

// A new object for each call, which the calling QML engine then owns.
Kit* Kit::create(QQmlEngine*, QJSEngine*) { return new Kit(); }

QColor Kit::nodeColor(double nodeNum) const {
    // QML numbers are doubles. The negated test also catches NaN, and converting an out-of-range
    // double to quint32 would be undefined.
    if (!(nodeNum >= 0) || nodeNum > 4294967295.0) return kit::nodeColor(0);
    return kit::nodeColor(quint32(nodeNum));
}
