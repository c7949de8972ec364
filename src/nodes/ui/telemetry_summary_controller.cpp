/*
 * Turns the stored samples of a node into a list of the telemetry kinds it has, each with the age
 * of its newest sample. Signals from the context and from the sample models lead to one slot,
 * _refresh, which builds the whole list anew and tells QML only when it differs from the last one.
 * The ages are plain text fixed at that moment, so they move on with the next signal and not by
 * themselves.
 */
#include "nodes/ui/telemetry_summary_controller.h"

#include "app/provider_container.h"
#include "nodes/clock.h"
#include "nodes/node_facts.h"
#include "nodes/node_providers.h"
#include "nodes/telemetry_kind.h"
#include "nodes/telemetry_model.h"
#include "nodes/ui/nodes_context.h"

TelemetrySummaryController::TelemetrySummaryController(NodesContext* context, QObject* parent)
    : QObject(parent), ContextLink(context) {
    if (context) contextSet();
}

// The card is drawn again when the node's row or the ability to send changes, and so its ages
// count to the clock's time then.
void TelemetrySummaryController::contextSet() {
    NodesContext* environment = context();
    connect(environment, &NodesContext::nodesChanged, this, &TelemetrySummaryController::_refresh);
    connect(environment, &NodesContext::stateChanged, this, &TelemetrySummaryController::_refresh);
}

void TelemetrySummaryController::setNodeNum(double nodeNum) {
    const qint64 num = qint64(nodeNum);
    if (num == _nodeNum) return;
    _nodeNum = num;
    NodesContext* environment = context();
    // Qt::UniqueConnection keeps a return to a node shown earlier from connecting its models
    // twice. A signal from an earlier node's model does no more than rebuild the list of the
    // current node.
    if (environment && num >= 0)
        for (TelemetryKind kind : telemetryKinds())
            if (TelemetryModel* model = environment->container().nodeProviders().telemetry(quint32(num), kind))
                connect(model, &TelemetryModel::samplesChanged, this, &TelemetrySummaryController::_refresh,
                        Qt::UniqueConnection);
    emit nodeNumChanged();
    _refresh();
}

void TelemetrySummaryController::_refresh() {
    QVariantList kinds;
    NodesContext* environment = context();
    if (environment && _nodeNum >= 0) {
        const Instant now = environment->clock().now();
        for (TelemetryKind kind : telemetryKinds()) {
            TelemetryModel* model = environment->container().nodeProviders().telemetry(quint32(_nodeNum), kind);
            // A kind without samples gets no entry; the check also guards last() below, which
            // needs a non-empty list.
            if (!model || model->count() == 0) continue;
            const TelemetryRow& newest = model->rows().last();
            kinds.append(QVariantMap{{QStringLiteral("kind"), telemetryKindName(kind)},
                                     {QStringLiteral("title"), telemetryTitle(kind)},
                                     {QStringLiteral("age"), lastHeardText(newest.sample.time, now)}});
        }
    }
    if (kinds == _kinds) return;
    _kinds = kinds;
    emit kindsChanged();
}
