#pragma once

#include "core/proto/messages.h"
#include "core/radio/delivery_result.h"
#include "core/radio/radio_clock.h"
#include "mesh/traceroute_sent.h"
#include "nodes/telemetry_kind.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppDatabase;
class RadioSession;
struct Node;
struct NodesCompanion;

// The per-node commands of the node screens: telemetry and local-statistics requests, position
// and node-information exchanges and broadcasts, traceroutes, and the favourite, ignore and
// remove marks. Each command sends exactly one packet and gives back what the send queue
// reports; it does not wait for the node's answer, which the packet router stores when it
// comes. Every delivery status other than `acked` means the node did not confirm.
//
// Commands that need the radio fail with a NodeActionError before sending anything:
// "нет соединения с нодой" while the radio is not ready, "у своей ноды нет координат" or
// "своя нода ещё не загружена" when the own node's position or row is missing. Errors of the
// packet sender and of the database reach the caller as they are.
//
// A command that has started belongs to the node database it was started on: its results
// arrive on that handle's event loop, also when the NodeActions is gone; when the handle is
// destroyed first the command's future ends cancelled.
class NodeActions {
public:
    // Hands a packet to the radio link; completes with its outcome.
    using SendPacket = std::function<QFuture<DeliveryResult>(const durazodaze::MeshPacket&)>;
    // The own node number while the radio is ready, none otherwise.
    using OwnNum = std::function<std::optional<quint32>()>;
    // A fresh packet id, 1 … 2^31 − 1.
    using NextId = std::function<quint32()>;

    // Without a clock the system's is used (it dates traceroute requests and own positions).
    NodeActions(AppDatabase& database, SendPacket sendPacket, OwnNum ownNum, NextId nextId,
                std::shared_ptr<RadioClock> clock = nullptr);
    // Through the radio session: its packet sender, its own node number while it is ready and
    // its send queue's packet ids.
    NodeActions(AppDatabase& database, RadioSession& session, std::shared_ptr<RadioClock> clock = nullptr);

    // Asks the node for its current values of one telemetry kind.
    [[nodiscard]] QFuture<DeliveryResult> requestTelemetry(quint32 nodeNum, TelemetryKind kind);
    // Asks the node for its local radio statistics.
    [[nodiscard]] QFuture<DeliveryResult> requestLocalStats(quint32 nodeNum);
    // Sends the own position to the node and asks for its position.
    [[nodiscard]] QFuture<DeliveryResult> exchangePosition(quint32 nodeNum);
    // Sends the own node information to the node and asks for its.
    [[nodiscard]] QFuture<DeliveryResult> exchangeNodeInfo(quint32 nodeNum);
    // Starts a traceroute towards the node and stores it as an unanswered request; a request
    // whose packet could not be handed over (the sender failed) is deleted again.
    [[nodiscard]] QFuture<TracerouteSent> traceroute(quint32 nodeNum);
    // The own position and node information to the whole mesh, without acknowledgement.
    [[nodiscard]] QFuture<DeliveryResult> broadcastPosition();
    [[nodiscard]] QFuture<DeliveryResult> broadcastNodeInfo();

    // Asks the radio to mark (or unmark) the node as favourite and stores the mark only when
    // the radio acknowledged. True when it did.
    [[nodiscard]] QFuture<bool> setFavorite(quint32 nodeNum, bool favorite);
    // Stores the ignore mark first; then, when `tellRadio`, asks the radio to follow. True
    // without asking, else whether the radio acknowledged (the stored mark stays either way).
    [[nodiscard]] QFuture<bool> setIgnored(quint32 nodeNum, bool ignored, bool tellRadio);
    // Asks the radio to forget the node and deletes its row only when the radio acknowledged.
    // True when it did.
    [[nodiscard]] QFuture<bool> remove(quint32 nodeNum);

private:
    struct LinkTargets;
    using Links = std::shared_ptr<const LinkTargets>;

    // The own node number; NodeActionError::noLink without one.
    static quint32 _me(const Links& links);
    [[nodiscard]] static QFuture<DeliveryResult> _requestTelemetry(const Links& links, quint32 nodeNum,
                                                                   const durazodaze::Telemetry& request);
    // Sends an admin message to the own node; true exactly when it was acknowledged.
    [[nodiscard]] static QFuture<bool> _admin(const Links& links, const durazodaze::AdminMessage& message);
    // Writes the present columns of `values` to the node's row.
    [[nodiscard]] static QFuture<int> _update(const Links& links, quint32 nodeNum, const NodesCompanion& values);
    [[nodiscard]] static QFuture<durazodaze::Position> _ownPosition(const Links& links);
    [[nodiscard]] static QFuture<durazodaze::User> _ownUser(const Links& links);

    Links _links;
};

// The shareable contact link of a node ("https://" + link host + "/v/#" + the URL-safe Base64,
// without "=", of its SharedContact); none when the node cannot take direct messages (no
// public key, or it declares itself unmessagable).
std::optional<QString> contactUrl(const Node& row, bool manuallyVerified);

// The User message describing a node row; an empty user id becomes the node id text
// ("!00001a2b"), role and hardware numbers without a name stay unset.
durazodaze::User ownUser(const Node& row);

// Whether the row has coordinates: both set and not both exactly 0.
bool hasPosition(const Node& row);
