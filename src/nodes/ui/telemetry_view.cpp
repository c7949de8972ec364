/*
 * Turns one node's samples of one kind into chart cards and table columns ready for QML. Samples
 * come in through _bind, from the node's model, or through setSamples, and land in _all;
 * _recompute then cuts them to the period in _samples and derives the cards and columns from that.
 * Setters, signals and the legend's toggles all end in _recompute, while showMore merely changes
 * how many rows the table shows. Table cells are not stored: rowCells makes them on demand from
 * _samples and _columns, so both must come from the same _recompute.
 */
#include "nodes/ui/telemetry_view.h"

#include "app/provider_container.h"
#include "nodes/clock.h"
#include "nodes/node_facts.h"
#include "nodes/node_providers.h"
#include "nodes/telemetry_chart_scale.h"
#include "nodes/telemetry_metrics.h"
#include "nodes/telemetry_model.h"
#include "nodes/ui/node_texts.h"
#include "nodes/ui/nodes_context.h"

#include <cmath>

namespace {

// Line colours by a metric's place in its group. The 8 in `i % 8` in _recompute is this array's
// length, so the two must change together.
const QRgb kPalette[] = {0xFF43A047, 0xFF1E88E5, 0xFFFB8C00, 0xFF8E24AA,
                         0xFFE53935, 0xFF00ACC1, 0xFFC0CA33, 0xFF6D4C41};

// No value means no lower limit in time: period 3, everything, takes the default branch.
std::optional<std::chrono::microseconds> periodLength(int period) {
    using namespace std::chrono;
    switch (period) {
        case 0:
            return hours(1);
        case 1:
            return hours(24);
        case 2:
            return hours(24 * 7);
        default:
            return std::nullopt;
    }
}

QString valueText(const Metric& metric, double value) {
    if (metric.key == QLatin1String("uptime")) return uptimeText(qint64(std::llround(value)));
    return metric.format(value);
}

}  // namespace

// Title, legend, single and drawn are read out of the card's chart map by key, so a key renamed in
// _recompute must be renamed here too.
QVariant TelemetryChartCards::data(const QModelIndex& index, int role) const {
    if (!hasRow(index)) return {};
    const TelemetryChartCard& card = rowAt(index.row());
    switch (role) {
        case GroupRole:
            return card.group;
        case TitleRole:
            return card.chart.value(QStringLiteral("title"));
        case LegendRole:
            return card.chart.value(QStringLiteral("legend"));
        case SingleRole:
            return card.chart.value(QStringLiteral("single"));
        case DrawnRole:
            return card.chart.value(QStringLiteral("drawn"));
        case ChartRole:
            return card.chart;
        default:
            return {};
    }
}

QHash<int, QByteArray> TelemetryChartCards::roleNames() const {
    return {{GroupRole, "group"},   {TitleRole, "heading"}, {LegendRole, "legend"},
            {SingleRole, "single"}, {DrawnRole, "drawn"},   {ChartRole, "chart"}};
}

TelemetryView::TelemetryView(NodesContext* context, QObject* parent) : QObject(parent), ContextLink(context) {
    if (context) contextSet();
}

// The clock is kept by pointer and must outlive the view. No signals are connected here: the view
// changes through its setters and setSamples.
TelemetryView::TelemetryView(const Clock& clock, QObject* parent) : QObject(parent), _clock(&clock) {}

void TelemetryView::contextSet() {
    NodesContext* environment = context();
    connect(environment, &NodesContext::nodesChanged, this, &TelemetryView::_followInputs);
    connect(environment, &NodesContext::stateChanged, this, &TelemetryView::_followInputs);
}

// The context's signals can also come for changes that don't concern this node, so its row and the
// ability to send are compared with those remembered, and an unchanged pair costs no rebuilding of
// the charts.
void TelemetryView::_followInputs() {
    NodesContext* environment = context();
    std::optional<Node> node = environment->node(quint32(_nodeNum));
    const bool canSend = environment->canSend();
    if (node == _node && canSend == _canSend) return;
    _node = std::move(node);
    _canSend = canSend;
    _recompute();
}

void TelemetryView::setNodeNum(double nodeNum) {
    if (nodeNum == _nodeNum) return;
    _nodeNum = nodeNum;
    emit inputsChanged();
    _bind();
}

void TelemetryView::setKind(const QString& kind) {
    const std::optional<TelemetryKind> named = telemetryKindNamed(kind);
    // An unknown name is ignored: the kind stays as it was and no signal goes out.
    if (!named || *named == _kind) return;
    _kind = *named;
    emit inputsChanged();
    _bind();
}

void TelemetryView::setPeriod(int period) {
    // The samples at hand serve every period, so a change cuts _all anew without _bind. The table
    // also keeps its length: 60 rows opened at 24 hours stay 60 at 7 days, if there are as many
    // samples.
    if (period == _period || period < 0 || period > 3) return;
    _period = period;
    emit inputsChanged();
    _recompute();
}

void TelemetryView::_bind() {
    // The connection below is to a lambda, which Qt::UniqueConnection can't tell apart from an
    // earlier one. Without this disconnect, binding to the same model again would run _recompute
    // twice per change, and a model left behind would still trigger it.
    if (_model) disconnect(_model, nullptr, this, nullptr);
    ProviderContainer* providers = context() ? &context()->container() : nullptr;
    _model = providers ? providers->nodeProviders().telemetry(quint32(_nodeNum), _kind) : nullptr;
    if (_model) {
        connect(_model, &TelemetryModel::samplesChanged, this, [this] {
            _all = _model->samples();
            _recompute();
        });
        _all = _model->samples();
    } else {
        _all.clear();
    }
    // Remembered here so that _followInputs compares with the node now shown; otherwise the first
    // signal after a change of node would rebuild the charts for nothing.
    if (NodesContext* environment = context()) {
        _node = environment->node(quint32(_nodeNum));
        _canSend = environment->canSend();
    }
    // Another node or kind starts again with a short table.
    _shown = 30;
    _recompute();
}

void TelemetryView::setSamples(const QList<TelemetrySample>& all) {
    _all = all;
    _recompute();
}

QDateTime TelemetryView::_now() const {
    if (context()) return localDateTime(context()->clock().now());
    return localDateTime(_clock ? _clock->now() : Instant{});
}

void TelemetryView::showMore() {
    // _shown may run past the number of samples, since shownRows caps it: with 40 samples, 30
    // becomes 60 and 40 rows are shown. The charts don't depend on it, so changed() is enough.
    _shown += 30;
    emit changed();
}

void TelemetryView::toggleHidden(const QString& group, const QString& key) {
    const QString id = group + QLatin1Char('/') + key;
    // remove() returns false when the line was not hidden, and then it is hidden now. _recompute
    // takes the group back out of the id by cutting at the last slash, so a slash in the group's
    // title does no harm but one in a key would.
    if (!_hidden.remove(id)) _hidden.insert(id);
    _recompute();
}

// The order matters: the period's samples come first, then the time span that covers them, then
// the cards drawn over that span, and the columns from the same samples. The clock is read once,
// so the period and the span end at the same moment.
void TelemetryView::_recompute() {
    const QDateTime now = _now();
    const std::optional<std::chrono::microseconds> length = periodLength(_period);
    _samples = inPeriod(_all, length, instantOf(now));
    // The table goes while the period has no samples; shown again, it starts at 30 rows.
    if (_samples.isEmpty()) _shown = 30;

    // The shown span. Samples dated ahead of this computer's clock stretch its end, so the span
    // is never empty or reversed.
    QDateTime to = now;
    for (const TelemetrySample& sample : _samples)
        if (sample.time > to) to = sample.time;
    // A limited period keeps its full width even if samples fill part of it; without a limit the
    // span begins at the first sample.
    QDateTime from = length ? now.addMSecs(-std::chrono::duration_cast<std::chrono::milliseconds>(*length).count())
                            : (_samples.isEmpty() ? now : _samples.first().time);
    // An earlier sample pulls the start back, so that none of those shown lies before the span.
    for (const TelemetrySample& sample : _samples)
        if (sample.time < from) from = sample.time;
    // Samples that all bear the clock's present time would give a span of zero length. It becomes
    // one minute: 12:00:00 to 12:00:00 turns into 11:59:00 to 12:00:00.
    if (from >= to) from = to.addSecs(-60);

    QList<TelemetryChartCard> cards;
    QSet<QString> shownGroups;
    for (const auto& [group, metrics] : chartGroups(_kind, _samples)) {
        shownGroups.insert(group);
        QVariantMap chart;
        QString title = group;
        if (!metrics.isEmpty() && !metrics.first().unit.isEmpty()) title += QStringLiteral(", ") + metrics.first().unit;
        chart[QStringLiteral("group")] = group;
        chart[QStringLiteral("title")] = title;
        QVariantList legend, lines;
        // The infinities make the first point set both bounds. Hidden lines are skipped before
        // they reach these, so the axis fits what is drawn.
        double low = qInf(), high = -qInf();
        bool floorAtZero = true;
        int points = 0;
        QString single;
        for (int i = 0; i < metrics.size(); ++i) {
            const Metric& metric = metrics[i];
            // The colour follows the metric's place in the group and not among the drawn lines, so
            // hiding one line doesn't recolour the others. A ninth metric gets the first colour
            // again.
            const QColor colour = QColor::fromRgba(kPalette[i % 8]);
            const bool hidden = _hidden.contains(group + QLatin1Char('/') + metric.key);
            legend.append(QVariantMap{{QStringLiteral("key"), metric.key},
                                      {QStringLiteral("label"), metric.label},
                                      {QStringLiteral("color"), colour},
                                      {QStringLiteral("hidden"), hidden}});
            const QList<ChartPoint> raw = series(_samples, metric.key);
            // The legend entry is already added, so a hidden line can be switched on again. A
            // hidden line's points aren't counted: two metrics with one point each make a chart,
            // but with one of them hidden the card falls back to the text of the single point.
            if (hidden || raw.isEmpty()) continue;
            points += int(raw.size());
            // Several lines may write this text in turn; it is used further down only when the
            // whole group has one point, and then it is that point's.
            if (raw.size() == 1)
                single = valueText(metric, raw.first().value) + QStringLiteral(" · ") +
                         node_texts::dateTimeText(raw.first().time);
            // One shown metric that can go below zero lifts the floor for the whole group, as its
            // lines share an axis.
            if (metric.min < 0) floorAtZero = false;
            QVariantList line;
            for (const std::optional<ChartPoint>& point : chartSeries(raw, from, to)) {
                if (!point) {
                    // An empty element marks a gap, where the chart breaks the line.
                    line.append(QVariant());
                    continue;
                }
                low = std::min(low, point->value);
                high = std::max(high, point->value);
                // One element per point: appending a list as such would splice its two values in.
                line.append(QVariant(QVariantList{double(point->time.toMSecsSinceEpoch()), point->value}));
            }
            lines.append(QVariantMap{{QStringLiteral("color"), colour},
                                     {QStringLiteral("label"), metric.shortLabel},
                                     {QStringLiteral("unit"), metric.unit},
                                     {QStringLiteral("decimals"), metric.decimals},
                                     {QStringLiteral("points"), line}});
        }
        // A group of one metric has nothing to tell apart, so its legend stays empty.
        chart[QStringLiteral("legend")] = metrics.size() > 1 ? legend : QVariantList();
        chart[QStringLiteral("single")] = points == 1 ? single : QString();
        chart[QStringLiteral("drawn")] = points >= 2;
        // The axis, ticks, span and lines are present only in a drawn chart; readers of the map
        // must look at "drawn" first.
        if (points >= 2) {
            const AxisScale axis = niceAxis(floorAtZero, low, high);
            chart[QStringLiteral("min")] = axis.min;
            chart[QStringLiteral("max")] = axis.max;
            chart[QStringLiteral("step")] = axis.step;
            chart[QStringLiteral("digits")] = axis.digits;
            const auto span = std::chrono::milliseconds(from.msecsTo(to));
            const auto step = timeStep(span);
            QVariantList ticks;
            // Steps shorter than a day are labelled with the time, such as 18:00, and steps of a
            // day or more with the date, such as 05.03, since their times would tell little.
            const QString format = step < std::chrono::hours(24) ? QStringLiteral("HH:mm") : QStringLiteral("dd.MM");
            for (const QDateTime& tick : timeTicks(from, to, step))
                ticks.append(QVariantMap{{QStringLiteral("at"), double(tick.toMSecsSinceEpoch())},
                                         {QStringLiteral("text"), tick.toLocalTime().toString(format)}});
            chart[QStringLiteral("ticks")] = ticks;
            chart[QStringLiteral("from")] = double(from.toMSecsSinceEpoch());
            chart[QStringLiteral("to")] = double(to.toMSecsSinceEpoch());
            chart[QStringLiteral("lines")] = lines;
        }
        cards.append(TelemetryChartCard{group, chart});
    }
    _cards.apply(cards);
    // What the user hid lasts as long as its group's chart does.
    _hidden.removeIf(
        [&](const QString& id) { return !shownGroups.contains(id.left(id.lastIndexOf(QLatin1Char('/')))); });

    _columns.clear();
    bool anyPowered = false;
    for (const TelemetrySample& sample : _samples) anyPowered = anyPowered || sample.powered;
    for (const Metric& metric : metricsOf(_kind)) {
        // Uptime gets no column in the table, though valueText still handles it for a card's
        // single point.
        if (metric.key == QLatin1String("uptime")) continue;
        // A powered sample shows a word in place of the battery's level, so the column is needed
        // even when no sample carries a level.
        bool present = metric.key == QLatin1String("battery") && anyPowered;
        for (const TelemetrySample& sample : _samples) {
            if (present) break;
            for (const auto& [key, value] : sample.values) present = present || key == metric.key;
            // Rejected values count as well: a metric with nothing but out-of-range readings still
            // gets its column, where rowCells marks them.
            for (const auto& [key, value] : sample.rejected) present = present || key == metric.key;
        }
        if (present)
            _columns.append(QVariantMap{
                {QStringLiteral("key"), metric.key},
                {QStringLiteral("head"),
                 metric.unit.isEmpty() ? metric.shortLabel : metric.shortLabel + QStringLiteral(", ") + metric.unit}});
    }
    emit changed();
}

QVariantList TelemetryView::charts() const {
    QVariantList charts;
    for (const TelemetryChartCard& card : _cards.rows()) charts.append(card.chart);
    return charts;
}

QVariantList TelemetryView::rowCells(int row) const {
    QVariantList cells;
    // Samples run oldest first and rows newest first. With 50 samples, row 0 is index 49 and row
    // 49 is index 0; row 50 gives -1 and row -1 gives 50, and both return an empty list.
    const int index = int(_samples.size()) - 1 - row;
    if (index < 0 || index >= _samples.size()) return cells;
    const TelemetrySample& sample = _samples[index];
    cells.append(
        QVariantMap{{QStringLiteral("text"), node_texts::dateTimeText(sample.time)}, {QStringLiteral("error"), false}});
    for (const QVariant& column : _columns) {
        const QString key = column.toMap().value(QStringLiteral("key")).toString();
        const Metric* metric = findMetric(_kind, key);
        QString text = QStringLiteral("—");
        bool error = false;
        // An absent metric must differ from one whose value is 0, hence the optional.
        auto lookup = [&key](const MetricValues& values) -> std::optional<double> {
            for (const auto& [k, v] : values)
                if (k == key) return v;
            return std::nullopt;
        };
        // The first match wins: external power hides the battery's level, then comes an accepted
        // value, then a rejected one with a question mark and the error flag, as in "140.0?". With
        // none of them the dash stays.
        if (key == QLatin1String("battery") && sample.powered)
            text = QStringLiteral("сеть");
        else if (const auto value = lookup(sample.values))
            text = QString::number(*value, 'f', metric ? metric->decimals : 1);
        else if (const auto rejected = lookup(sample.rejected)) {
            text = QString::number(*rejected, 'f', metric ? metric->decimals : 1) + QLatin1Char('?');
            error = true;
        }
        cells.append(QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("error"), error}});
    }
    return cells;
}
