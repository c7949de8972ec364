/*
 * Runs the commands of one node's page and works out which of them it may offer. Context signals
 * and a new node number rebuild a whole State, which is stored and announced only when it differs
 * from the last one. Commands started through NodeActions hand their future to one reporting step,
 * which turns the outcome into a toast if the page is shown at that moment. Muting and the map
 * focus bypass that step: they go to the app settings and the map providers directly.
 */
#include "nodes/ui/node_actions_controller.h"

#include "app/provider_container.h"
#include "chat/chat_providers.h"
#include "core/async/future_outcome.h"
#include "kit/kit_services.h"
#include "kit/toasts.h"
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

// A command's outcome, or the no-link failure of a command that could not start, in the window's
// toasts (information kind), while the page that ran it shows.
void showToast(const QString& text) { KitServices::current().toasts().show(text, ToastKind::info); }

// These three read a command's value for _report, one for each result type: a plain delivery, a
// traceroute that wraps its delivery, and a bool.
bool acked(const DeliveryResult& result) { return result.status() == DeliveryStatus::acked; }
bool tracerouteAcked(const TracerouteSent& sent) { return acked(sent.delivery); }
// Takes a reference only to match the reader signature that _report expects for T = bool.
bool yes(const bool& result) { return result; }

}  // namespace

NodeActionsController::NodeActionsController(NodesContext* context, QObject* parent)
    : QObject(parent), ContextLink(context) {
    // The node number is still -1 here, so the default State already fits and connecting the
    // signals is enough.
    if (context) contextSet();
}

void NodeActionsController::contextSet() {
    NodesContext* environment = context();
    connect(environment, &NodesContext::nodesChanged, this, &NodeActionsController::_refresh);
    connect(environment, &NodesContext::stateChanged, this, &NodeActionsController::_refresh);
}

// The number arrives as a double because node numbers use all 32 unsigned bits: 4000000000
// overflows a signed 32-bit int but is exact in a double. A negative number means no node.
void NodeActionsController::setNodeNum(double nodeNum) {
    const qint64 num = qint64(nodeNum);
    if (num == _nodeNum) return;
    _nodeNum = num;
    // Listeners of this signal still read the previous node's State; the refresh after it brings
    // the new one.
    emit nodeNumChanged();
    _refresh();
}

void NodeActionsController::setShown(bool shown) {
    if (shown == _shown) return;
    _shown = shown;
    emit shownChanged();
}

// Builds the State from scratch instead of patching the old one, so without a context, with a
// negative number or for an unknown node every flag falls back to false.
void NodeActionsController::_refresh() {
    State next;
    NodesContext* environment = context();
    const std::optional<Node> found =
        environment && _nodeNum >= 0 ? environment->node(quint32(_nodeNum)) : std::optional<Node>();
    if (found) {
        ProviderContainer& providers = environment->container();
        const std::optional<quint32> own = environment->ownNodeNum();
        // The action state asks whether the own node, not the shown one, has a position. An
        // unknown own number or a missing own row counts as having none.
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
        // The own node never offers its deletion, whatever the action state says.
        next.deleteShown = !isOwn && actions.deleteShown;
        // While the radio cannot send, the own card still shows if a contact link can be made.
        next.ownCard = isOwn && (canSend || contactUrl(*found, true).has_value());
        next.ownPosition = isOwn && hasPosition(*found);
        next.canWrite =
            !isOwn && node_texts::writeOffered(*found, isOwn, providers.chatProviders().hasDirectChat(found->num));
        next.muted = providers.appSettings().nodeMuted(quint32(_nodeNum));
    }
    // Node changes can come often; those that leave this page's flags alone stop here and do not
    // wake the bindings.
    if (next == _state) return;
    _state = next;
    emit changed();
}

// Writes the setting only. The muted flag in the State is not touched here and follows with a
// refresh.
void NodeActionsController::setMuted(bool muted) {
    if (NodesContext* environment = context(); environment && _nodeNum >= 0)
        // AppSettings reports a write that fails (a toast).
        ignoreOutcome(environment->container().appSettings().saveNodeMuted(quint32(_nodeNum), muted));
}

// A failure's text wins over the confirmation. A failure with an empty text would fall through and
// read as not confirmed.
QString NodeActionsController::outcomeToast(const Outcome& outcome, const QString& successText) {
    if (!outcome.failure.isEmpty()) return outcome.failure;
    return node_texts::outcomeText(outcome.confirmed, successText);
}

// T is deduced from both the future and the reader, so a command paired with a reader of another
// result type does not compile.
template <class T>
void NodeActionsController::_report(QFuture<T> command, bool (*confirmed)(const T&), const QString& successText) {
    // The command runs to its end whatever the page does; its outcome is told only while the page
    // that ran it is still shown ("операция прервана" when the command was dropped without one).
    // A page left has no controller any more, and a hidden one says so through `shown`.
    QPointer<NodeActionsController> self(this);
    onOutcome(command, this, [self, confirmed, successText](std::optional<T> value, const std::exception_ptr& failure) {
        // The flag is read when the command ends, not when it starts: a page hidden and shown
        // again in between still gets its toast. The pointer is tested first because the flag
        // lives in the controller.
        if (!self || !self->_shown) return;
        Outcome outcome;
        if (value)
            outcome.confirmed = confirmed(*value);
        else
            outcome.failure = failureMessage(failure);
        showToast(outcomeToast(outcome, successText));
    });
}

// A null result tells the calling command to stop, the toast having been shown already if the page
// is on screen. Callers read the node number only after this check, so their cast to quint32 never
// sees a negative one.
std::shared_ptr<NodeActions> NodeActionsController::_commands() {
    NodesContext* environment = context();
    if (!environment || _nodeNum < 0) {
        if (_shown) showToast(NodeActionError::noLink().text());
        return nullptr;
    }
    return environment->container().nodeActionsProvider();
}

void NodeActionsController::traceroute() {
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    const quint32 num = quint32(_nodeNum);
    // Confirmation covers the delivery of the request only. The route itself comes later, which is
    // why the success text still speaks of waiting.
    _report(commands->traceroute(num), tracerouteAcked, QStringLiteral("Трассировка отправлена — ждём ответ"));
}

void NodeActionsController::exchangeNodeInfo() {
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    const quint32 num = quint32(_nodeNum);
    _report(commands->exchangeNodeInfo(num), acked, QStringLiteral("NodeInfo отправлена"));
}

void NodeActionsController::exchangePosition() {
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    const quint32 num = quint32(_nodeNum);
    _report(commands->exchangePosition(num), acked, QStringLiteral("Позиция отправлена — ждём ответную"));
}

void NodeActionsController::setFavorite(bool on) {
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    const quint32 num = quint32(_nodeNum);
    _report(commands->setFavorite(num, on), yes,
            on ? QStringLiteral("Добавлено в избранное") : QStringLiteral("Убрано из избранного"));
}

void NodeActionsController::setIgnored(bool on) {
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    const quint32 num = quint32(_nodeNum);
    // Not null here: _commands would have returned nothing without a context.
    NodesContext* environment = context();
    const std::optional<Node> row = environment->node(num);
    // Decides only what is passed as the last argument; the command runs either way. The row is
    // looked up afresh rather than taken from the cached State.
    const bool tell = environment->canSend() && row && row->onRadio;
    _report(commands->setIgnored(num, on, tell), yes,
            on ? QStringLiteral("Нода игнорируется") : QStringLiteral("Нода больше не игнорируется"));
}

bool NodeActionsController::remove() {
    // Relies on the cached State, where deleteShown is forced to false for the own node, so the
    // own node cannot be removed this way.
    if (!_shown || !_state.deleteShown) return false;
    NodesContext* environment = context();
    // Ends silently with false, unlike the other commands, which show the no-link toast through
    // _commands.
    if (!environment) return false;
    const std::shared_ptr<NodeActions> commands = environment->container().nodeActionsProvider();
    _report(commands->remove(quint32(_nodeNum)), yes, QStringLiteral("Нода удалена"));
    // True means that the command was started; whether it succeeded is told later by the toast.
    return true;
}

// No node number is sent, yet _commands still requires one to be set on the page.
void NodeActionsController::broadcastNodeInfo() {
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    _report(commands->broadcastNodeInfo(), acked, QStringLiteral("NodeInfo отправлена в сеть"));
}

void NodeActionsController::broadcastPosition() {
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    _report(commands->broadcastPosition(), acked, QStringLiteral("Позиция отправлена в сеть"));
}

void NodeActionsController::requestTelemetry(const QString& kind) {
    // The name is checked before the commands are fetched, so an unknown kind does nothing and
    // shows no toast, even without a context.
    const std::optional<TelemetryKind> named = telemetryKindNamed(kind);
    if (!named) return;
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    const quint32 num = quint32(_nodeNum);
    _report(commands->requestTelemetry(num, *named), acked, QStringLiteral("Запрос отправлен — ждём ответ"));
}

void NodeActionsController::requestLocalStats() {
    const std::shared_ptr<NodeActions> commands = _commands();
    if (!commands) return;
    const quint32 num = quint32(_nodeNum);
    _report(commands->requestLocalStats(num), acked, QStringLiteral("Запрос отправлен — ждём ответ"));
}

void NodeActionsController::showOnMap() {
    // The number is handed over without looking the node up, so it need not be in the node list.
    if (NodesContext* environment = context(); environment && _nodeNum >= 0)
        environment->container().mapProviders().setFocusNodeNum(_nodeNum);
}
