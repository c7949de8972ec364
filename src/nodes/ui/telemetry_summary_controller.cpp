#include "nodes/ui/telemetry_summary_controller.h"

#include "app/provider_container.h"
#include "nodes/clock.h"
#include "nodes/node_facts.h"
#include "nodes/node_providers.h"
#include "nodes/telemetry_kind.h"
#include "nodes/telemetry_model.h"
#include "nodes/ui/nodes_context.h"

TelemetrySummaryController::TelemetrySummaryController(NodesContext* context, QObject* parent)
    : QObject(parent), ContextLink(context) {}

void TelemetrySummaryController::contextSet() {}

void TelemetrySummaryController::setNodeNum(double nodeNum) {
    const qint64 num = qint64(nodeNum);
    if (num == _nodeNum) return;
    _nodeNum = num;
    NodesContext* environment = context();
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
