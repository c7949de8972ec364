#include "nodes/ui/telemetry_chart.h"

#include "nodes/ui/node_texts.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr double kMargin = 44.0;
}

TelemetryChart::TelemetryChart(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &TelemetryChart::chartChanged, this, [this] { update(); });
}

void TelemetryChart::setChart(const QVariantMap& chart) {
    _chart = chart;
    emit chartChanged();
}

void TelemetryChart::paint(QPainter* painter) {
    const double from = _chart.value(QStringLiteral("from")).toDouble();
    const double to = _chart.value(QStringLiteral("to")).toDouble();
    const double low = _chart.value(QStringLiteral("min")).toDouble();
    const double high = _chart.value(QStringLiteral("max")).toDouble();
    const double step = _chart.value(QStringLiteral("step")).toDouble();
    const int digits = _chart.value(QStringLiteral("digits")).toInt();
    if (to <= from || high <= low || step <= 0) return;
    const double w = width() - kMargin;
    const double h = height() - 8;
    auto xOf = [&](double t) { return kMargin + (t - from) / (to - from) * w; };
    auto yOf = [&](double v) { return 4 + (high - v) / (high - low) * h; };
    painter->setRenderHint(QPainter::Antialiasing);
    QFont font = painter->font();
    font.setPixelSize(11);
    painter->setFont(font);
    painter->setPen(QPen(_grid, 0.5));
    for (const QVariant& tick : _chart.value(QStringLiteral("ticks")).toList()) {
        const double x = xOf(tick.toMap().value(QStringLiteral("at")).toDouble());
        painter->drawLine(QPointF(x, 4), QPointF(x, 4 + h));
    }
    const int lines = int(std::round((high - low) / step));
    for (int i = 0; i <= lines; ++i) {
        const double value = low + i * step;
        const double y = yOf(value);
        painter->setPen(QPen(_grid, 0.5));
        painter->drawLine(QPointF(kMargin, y), QPointF(width(), y));
        painter->setPen(_label);
        painter->drawText(QRectF(0, y - 8, kMargin - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                          QString::number(value, 'f', digits));
    }
    for (const QVariant& entry : _chart.value(QStringLiteral("lines")).toList()) {
        const QVariantMap line = entry.toMap();
        const QColor colour = line.value(QStringLiteral("color")).value<QColor>();
        QPainterPath path;
        // A point with no neighbour on either side has no segment to draw: it gets a small dot.
        QList<QPointF> alone;
        int run = 0;
        QPointF last;
        auto endRun = [&] {
            if (run == 1) alone.append(last);
            run = 0;
        };
        for (const QVariant& point : line.value(QStringLiteral("points")).toList()) {
            const QVariantList pair = point.toList();
            if (pair.size() != 2) {
                endRun();
                continue;
            }
            const QPointF at(xOf(pair[0].toDouble()), yOf(pair[1].toDouble()));
            if (run > 0)
                path.lineTo(at);
            else
                path.moveTo(at);
            last = at;
            ++run;
        }
        endRun();
        painter->setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPath(path);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        for (const QPointF& at : alone) painter->drawEllipse(at, 3, 3);
        painter->setBrush(Qt::NoBrush);
    }
}

QVariantList TelemetryChart::tooltipEntries(const QVariantMap& chart, double width, double x) {
    const double from = chart.value(QStringLiteral("from")).toDouble();
    const double to = chart.value(QStringLiteral("to")).toDouble();
    const double w = width - kMargin;
    if (w <= 0 || to <= from) return {};
    const double t = from + (x - kMargin) / w * (to - from);
    QVariantList entries;
    double nearestTime = 0;
    for (const QVariant& entry : chart.value(QStringLiteral("lines")).toList()) {
        const QVariantMap line = entry.toMap();
        double best = qInf();
        QVariantList chosen;
        for (const QVariant& point : line.value(QStringLiteral("points")).toList()) {
            const QVariantList pair = point.toList();
            if (pair.size() == 2 && std::abs(pair[0].toDouble() - t) < best) {
                best = std::abs(pair[0].toDouble() - t);
                chosen = pair;
            }
        }
        if (chosen.isEmpty()) continue;
        nearestTime = chosen[0].toDouble();
        QString text = line.value(QStringLiteral("label")).toString() + QStringLiteral(": ") +
                       QString::number(chosen[1].toDouble(), 'f', line.value(QStringLiteral("decimals")).toInt());
        const QString unit = line.value(QStringLiteral("unit")).toString();
        if (!unit.isEmpty()) text += QLatin1Char(' ') + unit;
        entries.append(QVariantMap{{QStringLiteral("text"), text},
                                   {QStringLiteral("color"), line.value(QStringLiteral("color"))}});
    }
    if (entries.isEmpty()) return {};
    QVariantMap last = entries.takeLast().toMap();
    last[QStringLiteral("text")] = last.value(QStringLiteral("text")).toString() + QLatin1Char('\n') +
                                   node_texts::dateTimeText(QDateTime::fromMSecsSinceEpoch(qint64(nearestTime)));
    entries.append(last);
    return entries;
}
