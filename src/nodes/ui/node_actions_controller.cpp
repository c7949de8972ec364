#include "nodes/ui/node_actions_controller.h"

#include "app/provider_container.h"
#include "chat/chat_providers.h"
#include "core/async/future_outcome.h"
#include "map/map_providers.h"
#include "mesh/node_action_error.h"
#include "mesh/node_actions.h"
#include "nodes/telemetry_kind.h"
#include "nodes/ui/node_texts.h"
#include "nodes/ui/nodes_context.h"
#include "store/app_database.h"
#include "store/app_settings.h"

#include <QPointer>

namespace {

// Hands a command's outcome to `done` on the UI thread: whether the radio confirmed it, or the
// failure's text ("операция прервана" when the command was dropped without an outcome).
template <class T>
void whenDone(QObject* context, QFuture<T> future, std::function<bool(const T&)> confirmed,
              std::function<void(const NodeActionsController::Outcome&)> done) {
    onOutcome(future, context,
              [confirmed = std::move(confirmed), done = std::move(done)](std::optional<T> value,
                                                                         const std::exception_ptr& failure) {
                  NodeActionsController::Outcome outcome;
                  if (value)
                      outcome.confirmed = confirmed(*value);
                  else
                      outcome.failure = failureMessage(failure);
                  done(outcome);
              });
}

bool acked(const DeliveryResult& result) { return result.status() == DeliveryStatus::acked; }
bool yes(const bool& result) { return result; }

}  // namespace

NodeActionsController::NodeActionsController(NodesContext* context, QObject* parent)
    : QObject(parent), ContextLink(context) {
    if (context) contextSet();
}

void NodeActionsController::contextSet() {
    NodesContext* environment = context();
    connect(environment, &NodesContext::nodesChanged, this, &NodeActionsController::_refresh);
    connect(environment, &NodesContext::stateChanged, this, &NodeActionsController::_refresh);
}

void NodeActionsController::setNodeNum(double nodeNum) {
    const qint64 num = qint64(nodeNum);
    if (num == _nodeNum) return;
    _nodeNum = num;
    emit nodeNumChanged();
    _refresh();
}

void NodeActionsController::setShown(bool shown) {
    if (shown == _shown) return;
    _shown = shown;
    emit shownChanged();
}

void NodeActionsController::_refresh() {
    State next;
    NodesContext* environment = context();
    const std::optional<Node> found =
        environment && _nodeNum >= 0 ? environment->node(quint32(_nodeNum)) : std::optional<Node>();
    if (found) {
        ProviderContainer& providers = environment->container();
        const std::optional<quint32> own = environment->ownNodeNum();
        const std::optional<Node> ownRow = own ? environment->node(*own) : std::nullopt;
        const bool canSend = environment->canSend();
        const node_texts::ActionState actions =
            node_texts::actionState(canSend, found->onRadio, ownRow && hasPosition(*ownRow));
        const bool isOwn = own && *own == quint32(found->num);
        next.own = isOwn;
        next.canSend = canSend;
        next.onRadio = found->onRadio;
        next.canTraceroute = actions.traceroute;
        next.canExchangeNodeInfo = actions.nodeInfo;
        next.canExchangePosition = actions.exchangePosition;
        next.canFavorite = actions.favorite;
        next.deleteShown = !isOwn && actions.deleteShown;
        next.ownCard = isOwn && (canSend || contactUrl(*found, true).has_value());
        next.ownPosition = isOwn && hasPosition(*found);
        next.canWrite =
            !isOwn && node_texts::writeOffered(*found, isOwn, providers.chatProviders().hasDirectChat(found->num));
        next.muted = providers.appSettings().nodeMuted(quint32(_nodeNum));
    }
    if (next == _state) return;
    _state = next;
    emit changed();
}

void NodeActionsController::setMuted(bool muted) {
    if (NodesContext* environment = context(); environment && _nodeNum >= 0)
        // AppSettings reports a write that fails (a toast).
        ignoreOutcome(environment->container().appSettings().saveNodeMuted(quint32(_nodeNum), muted));
}

QString NodeActionsController::outcomeToast(const Outcome& outcome, const QString& successText) {
    if (!outcome.failure.isEmpty()) return outcome.failure;
    return node_texts::outcomeText(outcome.confirmed, successText);
}

std::function<void(const NodeActionsController::Outcome&)> NodeActionsController::_report(const QString& successText) {
    QPointer<NodeActionsController> self(this);
    return [self, successText](const Outcome& outcome) {
        if (self && self->_shown) emit self->actionFinished(outcomeToast(outcome, successText));
    };
}

std::shared_ptr<NodeActions> NodeActionsController::_commands() {
    NodesContext* environment = context();
    if (!environment || _nodeNum < 0) {
        if (_shown) emit actionFinished(NodeActionError::noLink().text());
        return nullptr;
    }
    return environment->container().nodeActionsProvider();
}

void NodeActionsController::traceroute() {
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    const quint32 num = quint32(_nodeNum);
    whenDone<TracerouteSent>(
        this, commands->traceroute(num),
        [](const TracerouteSent& sent) { return sent.delivery.status() == DeliveryStatus::acked; },
        _report(QStringLiteral("Трассировка отправлена — ждём ответ")));
}

void NodeActionsController::exchangeNodeInfo() {
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    const quint32 num = quint32(_nodeNum);
    whenDone<DeliveryResult>(this, commands->exchangeNodeInfo(num), acked,
                             _report(QStringLiteral("NodeInfo отправлена")));
}

void NodeActionsController::exchangePosition() {
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    const quint32 num = quint32(_nodeNum);
    whenDone<DeliveryResult>(this, commands->exchangePosition(num), acked,
                             _report(QStringLiteral("Позиция отправлена — ждём ответную")));
}

void NodeActionsController::setFavorite(bool on) {
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    const quint32 num = quint32(_nodeNum);
    whenDone<bool>(this, commands->setFavorite(num, on), yes,
                   _report(on ? QStringLiteral("Добавлено в избранное") : QStringLiteral("Убрано из избранного")));
}

void NodeActionsController::setIgnored(bool on) {
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    const quint32 num = quint32(_nodeNum);
    NodesContext* environment = context();
    const std::optional<Node> row = environment->node(num);
    const bool tell = environment->canSend() && row && row->onRadio;
    whenDone<bool>(this, commands->setIgnored(num, on, tell), yes,
                   _report(on ? QStringLiteral("Нода игнорируется") : QStringLiteral("Нода больше не игнорируется")));
}

bool NodeActionsController::remove() {
    if (!_shown || !_state.deleteShown) return false;
    NodesContext* environment = context();
    if (!environment) return false;
    const std::shared_ptr<NodeActions> commands = environment->container().nodeActionsProvider();
    whenDone<bool>(this, commands->remove(quint32(_nodeNum)), yes, _report(QStringLiteral("Нода удалена")));
    return true;
}

void NodeActionsController::broadcastNodeInfo() {
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    whenDone<DeliveryResult>(this, commands->broadcastNodeInfo(), acked,
                             _report(QStringLiteral("NodeInfo отправлена в сеть")));
}

void NodeActionsController::broadcastPosition() {
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    whenDone<DeliveryResult>(this, commands->broadcastPosition(), acked,
                             _report(QStringLiteral("Позиция отправлена в сеть")));
}

void NodeActionsController::requestTelemetry(const QString& kind) {
    const std::optional<TelemetryKind> named = telemetryKindNamed(kind);
    if (!named) return;
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    const quint32 num = quint32(_nodeNum);
    whenDone<DeliveryResult>(this, commands->requestTelemetry(num, *named), acked,
                             _report(QStringLiteral("Запрос отправлен — ждём ответ")));
}

void NodeActionsController::requestLocalStats() {
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    const quint32 num = quint32(_nodeNum);
    whenDone<DeliveryResult>(this, commands->requestLocalStats(num), acked,
                             _report(QStringLiteral("Запрос отправлен — ждём ответ")));
}

void NodeActionsController::showOnMap() {
    if (NodesContext* environment = context(); environment && _nodeNum >= 0)
        environment->container().mapProviders().setFocusNodeNum(_nodeNum);
}
