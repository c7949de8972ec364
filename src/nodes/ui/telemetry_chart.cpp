/*
 * Paints a chart given as a plain map and glides from the old chart to a new one. setChart freezes
 * what is on screen as the starting picture and starts the animation; each frame, paint mixes the
 * two charts with blend and draws grid, value labels and lines. tooltipEntries is a separate
 * calculation that turns a pointer position back into a time and picks the nearest sample of each
 * line.
 */
#include "nodes/ui/telemetry_chart.h"

#include "kit/kit.h"
#include "nodes/ui/node_texts.h"

#include <QPainter>
#include <QPainterPath>

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {
// Strip on the left for the value labels, in pixels. paint and tooltipEntries both subtract it, so
// the time under the pointer matches the drawn one.
constexpr double kMargin = 44.0;
}

TelemetryChart::TelemetryChart(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &TelemetryChart::chartChanged, this, [this] { update(); });
    // The animated value is only the progress from 0 to 1; the two charts it mixes are kept in
    // _before and _chart.
    _animation.setDuration(changeAnimationMs);
    _animation.setStartValue(0.0);
    _animation.setEndValue(1.0);
    _animation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&_animation, &QAbstractAnimation::stateChanged, this, [this] { emit animatingChanged(); });
}

void TelemetryChart::setChart(const QVariantMap& chart) {
    if (chart == _chart) return;
    // From what is on screen now, also when a change comes in the middle of another.
    const bool drawn = !_chart.isEmpty() && width() > 0 && height() > 0;
    // Must run before _chart is replaced and the animation stopped, as it needs both old charts
    // and the current progress. If min was halfway from 0 to 10, the next glide starts at 5. With
    // nothing drawn yet, the empty map makes the new chart appear at once.
    _before = drawn ? blend(_before, _chart, animating() ? _animation.currentValue().toDouble() : 1.0) : QVariantMap();
    _chart = chart;
    _animation.stop();
    if (drawn) _animation.start();
    emit chartChanged();
}

namespace {

double lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

// Starts from a copy of the new chart, so the time range, ticks and colours switch at once; only
// the value range, the step with its digits and the points depend on progress. At the end the new
// chart is returned unchanged, with its own step.
QVariantMap TelemetryChart::blend(const QVariantMap& from, const QVariantMap& to, double progress) {
    if (from.isEmpty() || progress >= 1.0) return to;
    const double t = std::max(0.0, progress);
    QVariantMap mixed = to;
    for (const char* key : {"min", "max"}) {
        const QString name = QLatin1String(key);
        if (from.contains(name)) mixed[name] = lerp(from.value(name).toDouble(), to.value(name).toDouble(), t);
    }
    // Between two axes the grid keeps the wider of their steps: the new, finer step over the old,
    // wider range would draw a crowd of lines (without bound, for a range many steps wide).
    const QString step = QStringLiteral("step");
    // Going from step 10 to 2 keeps 10 until the end, while 2 to 10 takes 10 at once. The digits
    // go with the step they were chosen for.
    if (from.value(step).toDouble() > to.value(step).toDouble()) {
        mixed[step] = from.value(step);
        mixed[QStringLiteral("digits")] = from.value(QStringLiteral("digits"));
    }
    // Lines are paired by label, so a line keeps its glide even when its place in the list
    // changes.
    QHash<QString, QVariantList> before;
    for (const QVariant& entry : from.value(QStringLiteral("lines")).toList()) {
        const QVariantMap line = entry.toMap();
        before.insert(line.value(QStringLiteral("label")).toString(), line.value(QStringLiteral("points")).toList());
    }
    QVariantList lines;
    for (const QVariant& entry : to.value(QStringLiteral("lines")).toList()) {
        QVariantMap line = entry.toMap();
        const QVariantList points = line.value(QStringLiteral("points")).toList();
        const QVariantList old = before.value(line.value(QStringLiteral("label")).toString());
        // Points are paired by index, which needs equal counts; a line that is new or went from 10
        // to 11 points is drawn in its new shape straight away.
        if (old.size() == points.size()) {
            QVariantList moved;
            moved.reserve(points.size());
            for (qsizetype i = 0; i < points.size(); ++i) {
                const QVariantList a = old.at(i).toList();
                const QVariantList b = points.at(i).toList();
                // A break stays a break; a point glides in time and value.
                if (a.size() != 2 || b.size() != 2) {
                    moved.append(points.at(i));
                    continue;
                }
                moved.append(QVariant(QVariantList{lerp(a[0].toDouble(), b[0].toDouble(), t),
                                                   lerp(a[1].toDouble(), b[1].toDouble(), t)}));
            }
            line[QStringLiteral("points")] = moved;
        }
        lines.append(line);
    }
    mixed[QStringLiteral("lines")] = lines;
    return mixed;
}

void TelemetryChart::paint(QPainter* painter) {
    const QVariantMap shown = animating() ? blend(_before, _chart, _animation.currentValue().toDouble()) : _chart;
    const double from = shown.value(QStringLiteral("from")).toDouble();
    const double to = shown.value(QStringLiteral("to")).toDouble();
    const double low = shown.value(QStringLiteral("min")).toDouble();
    const double high = shown.value(QStringLiteral("max")).toDouble();
    const double step = shown.value(QStringLiteral("step")).toDouble();
    const int digits = shown.value(QStringLiteral("digits")).toInt();
    // Also covers an empty chart, whose missing values read as 0, and keeps the divisions below
    // from dividing by zero.
    if (to <= from || high <= low || step <= 0) return;
    const double w = width() - kMargin;
    const double h = height() - 8;
    auto xOf = [&](double t) { return kMargin + (t - from) / (to - from) * w; };
    // Pixel y grows downwards, so high lands at 4 and low at 4 + h. With height 108 and a range of
    // 0 to 50, value 40 is at 4 + 10 / 50 * 100 = 24.
    auto yOf = [&](double v) { return 4 + (high - v) / (high - low) * h; };
    painter->setRenderHint(QPainter::Antialiasing);
    QFont font = painter->font();
    font.setPixelSize(11);
    painter->setFont(font);
    painter->setPen(QPen(_grid, 0.5));
    for (const QVariant& tick : shown.value(QStringLiteral("ticks")).toList()) {
        const double x = xOf(tick.toMap().value(QStringLiteral("at")).toDouble());
        painter->drawLine(QPointF(x, 4), QPointF(x, 4 + h));
    }
    // A line at every multiple of the step inside the range (the ends themselves once the axis
    // settles; the range moves between them while it glides).
    const double first = std::ceil(low / step - 1e-6);
    // The tolerance saves a line at the very end of the range: 0.3 / 0.1 is slightly below 3 in
    // floating point and would be floored to 2. For 12 to 31 with step 5, k runs from 3 to 6:
    // lines at 15, 20, 25 and 30.
    const double last = std::floor(high / step + 1e-6);
    // The second condition caps the grid at 101 lines, whatever the range and step.
    for (double k = first; k <= last && k - first <= 100; ++k) {
        const double value = k * step;
        const double y = yOf(value);
        painter->setPen(QPen(_grid, 0.5));
        painter->drawLine(QPointF(kMargin, y), QPointF(width(), y));
        painter->setPen(_label);
        painter->drawText(QRectF(0, y - 8, kMargin - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                          QString::number(value, 'f', digits));
    }
    for (const QVariant& entry : shown.value(QStringLiteral("lines")).toList()) {
        const QVariantMap line = entry.toMap();
        const QColor colour = line.value(QStringLiteral("color")).value<QColor>();
        QPainterPath path;
        // A point with no neighbour on either side has no segment to draw: it gets a small dot, as
        // a chart of bare lines would not show that value at all.
        QList<QPointF> alone;
        // Points since the last break; 0 makes the next point start a new piece of the path.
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
        // No break follows the last point, so a lone sample at the end gets its dot only through
        // this call.
        endRun();
        painter->setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPath(path);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        for (const QPointF& at : alone) painter->drawEllipse(at, 3, 3);
        // drawPath fills with the current brush, so leaving it set would fill the shape of the
        // next line.
        painter->setBrush(Qt::NoBrush);
    }
}

QVariantList TelemetryChart::tooltipEntries(const QVariantMap& chart, double width, double x, const QColor& card) {
    const double from = chart.value(QStringLiteral("from")).toDouble();
    const double to = chart.value(QStringLiteral("to")).toDouble();
    const double w = width - kMargin;
    if (w <= 0 || to <= from) return {};
    // The inverse of xOf in paint: with width 244 and a range of 0 to 1000, x 94 gives 50 / 200 *
    // 1000 = 250.
    const double t = from + (x - kMargin) / w * (to - from);
    QVariantList entries;
    double nearestTime = 0;
    for (const QVariant& entry : chart.value(QStringLiteral("lines")).toList()) {
        const QVariantMap line = entry.toMap();
        double best = qInf();
        QVariantList chosen;
        for (const QVariant& point : line.value(QStringLiteral("points")).toList()) {
            const QVariantList pair = point.toList();
            // Breaks are skipped, and on equal distance the earlier point in the list stays
            // chosen.
            if (pair.size() == 2 && std::abs(pair[0].toDouble() - t) < best) {
                best = std::abs(pair[0].toDouble() - t);
                chosen = pair;
            }
        }
        if (chosen.isEmpty()) continue;
        // Overwritten by each line that has a point, so the date shown belongs to the last entry.
        nearestTime = chosen[0].toDouble();
        QString text = line.value(QStringLiteral("label")).toString() + QStringLiteral(": ") +
                       QString::number(chosen[1].toDouble(), 'f', line.value(QStringLiteral("decimals")).toInt());
        const QString unit = line.value(QStringLiteral("unit")).toString();
        if (!unit.isEmpty()) text += QLatin1Char(' ') + unit;
        QColor colour = line.value(QStringLiteral("color")).value<QColor>();
        // Without a valid card colour the text keeps the line's own colour.
        if (card.isValid()) colour = kit::readableOn(colour, card, kit::textContrast);
        entries.append(QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("color"), colour}});
    }
    if (entries.isEmpty()) return {};
    // The list holds copies, so the last entry is taken out, given the date on a second line and
    // put back.
    QVariantMap last = entries.takeLast().toMap();
    last[QStringLiteral("text")] = last.value(QStringLiteral("text")).toString() + QLatin1Char('\n') +
                                   node_texts::dateTimeText(QDateTime::fromMSecsSinceEpoch(qint64(nearestTime)));
    entries.append(last);
    return entries;
}
