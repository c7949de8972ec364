/*
 * Turns one node's traceroute history into the row maps that QML shows. Choosing a node swaps the
 * history model the controller listens to; that model's signals, the context's nodesChanged and
 * the timer all lead to _refresh, which rebuilds the rows from scratch and signals only on a
 * difference. The timer is needed because a waiting row changes its status by time alone, without
 * a model signal.
 */
#include "nodes/ui/traceroute_log_controller.h"

#include "app/provider_container.h"
#include "nodes/clock.h"
#include "nodes/node_providers.h"
#include "nodes/traceroute_history_model.h"
#include "nodes/traceroute_result.h"
#include "nodes/ui/node_texts.h"
#include "nodes/ui/nodes_context.h"

TracerouteLogController::TracerouteLogController(NodesContext* context, QObject* parent)
    : QObject(parent), ContextLink(context) {
    _tick.setInterval(pendingRefreshMs);
    connect(&_tick, &QTimer::timeout, this, &TracerouteLogController::_refresh);
    if (context) contextSet();
}

void TracerouteLogController::contextSet() {
    connect(context(), &NodesContext::nodesChanged, this, &TracerouteLogController::_refresh);
}

void TracerouteLogController::setNodeNum(double nodeNum) {
    const qint64 num = qint64(nodeNum);
    // Setting the same number again stops here, so the connections below are not made twice.
    if (num == _nodeNum) return;
    _nodeNum = num;
    // Without this the previous node's model would go on triggering refreshes.
    if (_history) disconnect(_history, nullptr, this, nullptr);
    NodesContext* environment = context();
    // A negative number or a missing context leaves no history, and _refresh then yields an empty
    // list.
    _history = environment && num >= 0 ? environment->container().nodeProviders().tracerouteHistory(num) : nullptr;
    if (_history) {
        connect(_history, &QAbstractItemModel::rowsInserted, this, &TracerouteLogController::_refresh);
        connect(_history, &QAbstractItemModel::rowsRemoved, this, &TracerouteLogController::_refresh);
        connect(_history, &QAbstractItemModel::rowsMoved, this, &TracerouteLogController::_refresh);
        connect(_history, &QAbstractItemModel::modelReset, this, &TracerouteLogController::_refresh);
        connect(_history, &QAbstractItemModel::dataChanged, this, &TracerouteLogController::_refresh);
    }
    emit nodeNumChanged();
    _refresh();
}

void TracerouteLogController::_refresh() {
    QVariantList rows;
    bool pending = false;
    NodesContext* environment = context();
    if (_history && environment) {
        // One instant serves all rows, so a row's status and its summary cannot disagree.
        const Instant now = environment->clock().now();
        for (const TracerouteResult& result : _history->rows()) {
            const TraceStatus status = traceStatus(result, now);
            pending = pending || status == TraceStatus::pending;
            rows.append(QVariantMap{{QStringLiteral("id"), double(result.id)},
                                    {QStringLiteral("time"), node_texts::dateTimeText(result.time)},
                                    {QStringLiteral("target"), environment->longName(result.target)},
                                    {QStringLiteral("summary"), traceSummary(result, now)},
                                    {QStringLiteral("answered"), result.answered},
                                    {QStringLiteral("noAnswer"), status == TraceStatus::noAnswer}});
        }
    }
    // Calling start on a running QTimer restarts its interval, so refreshes arriving faster than
    // that would keep putting the tick off.
    if (pending && !_tick.isActive())
        _tick.start();
    else if (!pending)
        _tick.stop();
    if (rows == _rows && pending == _pending) return;
    _rows = rows;
    _pending = pending;
    emit rowsChanged();
}
