/*
 * Builds the node commands as chains of futures that check the link, read or write a node's row,
 * build a packet and hand it to the sender. Once started, a chain no longer touches the
 * NodeActions object: it carries a shared pointer to one constant bundle of database, sender, id
 * source and clock, and continues on the database handle's event loop. The link check throws
 * inside _guard, so its failure arrives in the returned future. The order of steps differs by
 * command: favourite and removal wait for the radio's acknowledgement before changing the row,
 * while ignoring and traceroutes write to the database first.
 */
#include "mesh/node_actions.h"

#include "core/async/future_outcome.h"
#include "core/proto/enum_values.h"
#include "core/proto/message_builders.h"
#include "core/proto/node_id.h"
#include "core/proto/wire.h"
#include "core/radio/radio_session.h"
#include "core/radio/session_links.h"
#include "mesh/contact_link_settings.h"
#include "mesh/coordinate_units.h"
#include "mesh/direct_block.h"
#include "mesh/node_action_error.h"
#include "store/app_database.h"
#include "store/tables/nodes_table.h"
#include "store/tables/traceroutes_table.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <limits>

// What a running command needs after its NodeActions is gone. It is built once and then shared as
// const, so continuations can hold it without copying the functions. The database is held as a
// plain pointer and is not kept alive by it; it also serves as the context object of the
// continuations.
struct NodeActions::LinkTargets {
    AppDatabase* db = nullptr;
    SendPacket sendPacket;
    OwnNum ownNum;
    NextId nextId;
    std::shared_ptr<RadioClock> clock;
};

namespace {

// The column name becomes part of the SQL text, so it has to be a fixed name from this code; the
// value is bound separately. _rowOf("num", 7) gives the text "num" = ? with 7 as its one argument.
SqlExpr _rowOf(const char* column, qint64 value) {
    return SqlExpr(QStringLiteral("\"%1\" = ?").arg(QLatin1String(column)), {QVariant(value)});
}

// Widened to 64 bits before binding, so node numbers above 2147483647 stay positive: 4294967295 is
// looked up as 4294967295, not as -1.
SqlExpr _nodeRow(quint32 nodeNum) { return _rowOf("num", qint64(nodeNum)); }

// Runs `work`; a failure it raises at once becomes a failed future, so that every command
// reports its failures the same way.
template <class T, class Work>
QFuture<T> _guard(Work&& work) {
    try {
        // Only an exception thrown during this call is caught below; a future that fails later is
        // passed on unchanged.
        return work();
    } catch (...) {
        return failedFuture<T>(std::current_exception());
    }
}

// A request to a node: answers wanted, acknowledgement wanted.
durazodaze::MeshPacket _request(quint32 to, quint32 id, durazodaze::PortNum port, const QByteArray& payload) {
    return makeMeshPacket({.to = to,
                           .id = id,
                           .decoded = makeData({.portnum = port, .payload = payload, .wantResponse = true}),
                           .wantAck = true});
}

// A packet to every node: no answer and no acknowledgement asked for.
durazodaze::MeshPacket _broadcast(quint32 id, durazodaze::PortNum port, const QByteArray& payload) {
    return makeMeshPacket(
        {.to = broadcastNodeNum, .id = id, .decoded = makeData({.portnum = port, .payload = payload})});
}

// A stored altitude in the position field (held within its range); unset when there is none.
std::optional<qint32> _altitudeField(const std::optional<qint64>& metres) {
    if (!metres) return std::nullopt;
    // The clamp runs in 64 bits, before the narrowing: 3000000000 becomes 2147483647, where a bare
    // cast would turn it into -1294967296.
    return qint32(std::clamp<qint64>(*metres, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

}  // namespace

// A null clock is replaced here, so the commands can use links->clock without a check.
NodeActions::NodeActions(AppDatabase& database, SendPacket sendPacket, OwnNum ownNum, NextId nextId,
                         std::shared_ptr<RadioClock> clock)
    : _links(std::make_shared<const LinkTargets>(
          LinkTargets{&database, std::move(sendPacket), std::move(ownNum), std::move(nextId),
                      clock ? std::move(clock) : std::make_shared<SystemRadioClock>()})) {}

// Only adapts the session to the three functions and delegates; the commands know nothing of
// RadioSession.
NodeActions::NodeActions(AppDatabase& database, RadioSession& session, std::shared_ptr<RadioClock> clock)
    : NodeActions(database, sessionlinks::send(session), sessionlinks::ownNum(session), sessionlinks::nextId(session),
                  std::move(clock)) {}

// ---- Shared steps --------------------------------------------------------------------------

quint32 NodeActions::_me(const Links& links) {
    // Asked anew for each command, because the number is there only while the radio is ready. It
    // throws rather than returning a failed future, so callers run it inside _guard.
    const std::optional<quint32> own = links->ownNum();
    if (!own) throw NodeActionError::noLink();
    return *own;
}

QFuture<DeliveryResult> NodeActions::_requestTelemetry(const Links& links, quint32 nodeNum,
                                                       const durazodaze::Telemetry& request) {
    return _guard<DeliveryResult>([&] {
        // Called only for its exception; the number itself is not needed. Standing first, it stops
        // the command before a packet id is taken.
        _me(links);
        const quint32 id = links->nextId();
        return links->sendPacket(_request(nodeNum, id, durazodaze::TELEMETRY_APP, writeToBuffer(request)));
    });
}

QFuture<bool> NodeActions::_admin(const Links& links, const durazodaze::AdminMessage& message) {
    return _guard<bool>([&] {
        const quint32 own = _me(links);
        const quint32 id = links->nextId();
        // Addressed to the own node, because the own radio is to carry out the order; the node it
        // concerns is named inside the message.
        durazodaze::MeshPacket packet = _request(own, id, durazodaze::ADMIN_APP, writeToBuffer(message));
        packet.set_priority(durazodaze::MeshPacket_Priority_RELIABLE);
        // Reduces the outcome to a bool: a delivery that ended in another status gives false,
        // whereas a failure of the sender skips this step and stays an exception in the future.
        return links->sendPacket(packet).then(
            links->db, [](const DeliveryResult& result) { return result.status() == DeliveryStatus::acked; });
    });
}

// Both callers ignore the number this completes with and use only its success or failure.
QFuture<int> NodeActions::_update(const Links& links, quint32 nodeNum, const NodesCompanion& values) {
    return links->db->nodes().update(values, _nodeRow(nodeNum));
}

// Reads the own row and turns it into a Position message. A missing row, missing coordinates and
// coordinates out of range all end in the same noOwnPosition error; thrown inside the
// continuation, it becomes the failure of the returned future.
QFuture<durazodaze::Position> NodeActions::_ownPosition(const Links& links) {
    return _guard<durazodaze::Position>([&] {
        const quint32 own = _me(links);
        return links->db->nodes()
            .selectOne(_nodeRow(own))
            .then(links->db, [clock = links->clock](const std::optional<Node>& row) {
                // Coordinates outside the earth's ranges cannot be sent as a position either.
                if (!row || !hasPosition(*row) || !isValidCoordinate(*row->latitude, *row->longitude))
                    throw NodeActionError::noOwnPosition();
                // The time is that of building the message, read after the row has arrived, and
                // not the time the stored coordinates were taken.
                return makePosition({
                    .latitudeI = degreesE7(*row->latitude),
                    .longitudeI = degreesE7(*row->longitude),
                    .altitude = _altitudeField(row->altitude),
                    .time = quint32(clock->now().toSecsSinceEpoch()),
                });
            });
    });
}

// Unlike _ownPosition, this reports a missing own row with an error of its own, ownNodeMissing.
QFuture<durazodaze::User> NodeActions::_ownUser(const Links& links) {
    return _guard<durazodaze::User>([&] {
        const quint32 own = _me(links);
        return links->db->nodes().selectOne(_nodeRow(own)).then(links->db, [](const std::optional<Node>& row) {
            if (!row) throw NodeActionError::ownNodeMissing();
            return ownUser(*row);
        });
    });
}

// ---- Commands ------------------------------------------------------------------------------

QFuture<DeliveryResult> NodeActions::requestTelemetry(quint32 nodeNum, TelemetryKind kind) {
    return _requestTelemetry(_links, nodeNum, telemetryRequest(kind));
}

QFuture<DeliveryResult> NodeActions::requestLocalStats(quint32 nodeNum) {
    durazodaze::Telemetry request;
    // Calling the mutable accessor is enough: it marks the still empty local statistics as
    // present, and that tells the node which kind is wanted.
    request.mutable_local_stats();
    return _requestTelemetry(_links, nodeNum, request);
}

QFuture<DeliveryResult> NodeActions::exchangePosition(quint32 nodeNum) {
    // A copy for the continuation, which may run after this object is gone.
    const Links links = _links;
    return _guard<DeliveryResult>([&] {
        // The id is taken before the own position is known, so a command that fails for lack of a
        // position leaves its id unused.
        const quint32 id = links->nextId();
        return _ownPosition(links)
            .then(
                links->db,
                [links, nodeNum, id](const durazodaze::Position& position) {
                    return links->sendPacket(_request(nodeNum, id, durazodaze::POSITION_APP, writeToBuffer(position)));
                })
            .unwrap();
    });
}

// Needs no _guard of its own: _ownUser already has one, and whatever the continuation throws
// becomes a failure of its future. The unwrap turns the future of a future into the sender's own
// result.
QFuture<DeliveryResult> NodeActions::exchangeNodeInfo(quint32 nodeNum) {
    const Links links = _links;
    return _ownUser(links)
        .then(links->db,
              [links, nodeNum](const durazodaze::User& user) {
                  // Taken only once the own user is there, so a missing row uses up no id.
                  const quint32 id = links->nextId();
                  return links->sendPacket(_request(nodeNum, id, durazodaze::NODEINFO_APP, writeToBuffer(user)));
              })
        .unwrap();
}

// Follows the same path as exchangePosition and differs in the packet: it goes to the broadcast
// number and asks for neither answer nor acknowledgement.
QFuture<DeliveryResult> NodeActions::broadcastPosition() {
    const Links links = _links;
    return _guard<DeliveryResult>([&] {
        const quint32 id = links->nextId();
        return _ownPosition(links)
            .then(links->db,
                  [links, id](const durazodaze::Position& position) {
                      return links->sendPacket(_broadcast(id, durazodaze::POSITION_APP, writeToBuffer(position)));
                  })
            .unwrap();
    });
}

QFuture<DeliveryResult> NodeActions::broadcastNodeInfo() {
    const Links links = _links;
    return _ownUser(links)
        .then(links->db,
              [links](const durazodaze::User& user) {
                  const quint32 id = links->nextId();
                  return links->sendPacket(_broadcast(id, durazodaze::NODEINFO_APP, writeToBuffer(user)));
              })
        .unwrap();
}

// Stores the request first and sends second, so the row already exists when the packet leaves. The
// same id goes into the row and the packet. If the insert fails, nothing is sent.
QFuture<TracerouteSent> NodeActions::traceroute(quint32 nodeNum) {
    const Links links = _links;
    return _guard<TracerouteSent>([&] {
        // Nothing is stored while the radio is not ready.
        _me(links);
        const quint32 id = links->nextId();
        TraceroutesCompanion request = TraceroutesCompanion::insert(id, nodeNum, links->clock->now(), QByteArray());
        request.answered = false;
        return links->db->traceroutes()
            .insert(request)
            .then(links->db,
                  [links, nodeNum, id](qint64 rowId) {
                      // A hand-made promise is needed because a failed send must first wait for
                      // another asynchronous step, the removal of the row, before the caller hears
                      // of it. It is shared, since the nested callbacks complete it after this
                      // function has returned.
                      auto done = std::make_shared<QPromise<TracerouteSent>>();
                      done->start();
                      // With _guard, a sender that throws at once also reaches the clean-up below;
                      // otherwise the exception would skip it and leave the request stored.
                      const QFuture<DeliveryResult> sending = _guard<DeliveryResult>([&] {
                          return links->sendPacket(_request(nodeNum, id, durazodaze::TRACEROUTE_APP, QByteArray()));
                      });
                      // Watched to its end, also when the send is given up without its result
                      // (the link's promise dropped): that send failed too, as interrupted.
                      whenFinished(sending, links->db, [links, id, rowId, done](QFuture<DeliveryResult> sent) {
                          // Only a failed future counts as a failure here. A send that completes
                          // with a status other than acked takes the success branch, and its row
                          // stays.
                          const std::exception_ptr failure = failureOf(sent);
                          if (!failure) {
                              done->addResult(TracerouteSent{id, sent.result()});
                              done->finish();
                              return;
                          }
                          // The packet never left: the request it stored goes too, and then the
                          // send's failure reaches the caller (a failed removal's own, if any).
                          whenFinished(links->db->traceroutes().remove(_rowOf("id", rowId)), links->db,
                                       [done, failure](QFuture<int> removed) {
                                           const std::exception_ptr removal = failureOf(removed);
                                           // When both steps fail, the caller gets the removal's
                                           // error and the send's error is dropped.
                                           done->setException(removal ? removal : failure);
                                           done->finish();
                                       });
                      });
                      return done->future();
                  })
            .unwrap();
    });
}

// The radio decides first, the database follows: without an acknowledgement the row is left as it
// was and the result is false.
QFuture<bool> NodeActions::setFavorite(quint32 nodeNum, bool favorite) {
    const Links links = _links;
    // Setting and clearing are two different admin fields, each carrying the node number, so the
    // flag selects the field rather than being sent as a value.
    const durazodaze::AdminMessage message =
        favorite ? makeAdminMessage({.setFavoriteNode = nodeNum}) : makeAdminMessage({.removeFavoriteNode = nodeNum});
    return _admin(links, message)
        .then(links->db,
              [links, nodeNum, favorite](bool acked) -> QFuture<bool> {
                  if (!acked) return readyFuture(false);
                  NodesCompanion values;
                  values.isFavorite = favorite;
                  // Reached only after an acknowledgement. If this write fails, the future fails
                  // although the radio has already taken over the mark.
                  return _update(links, nodeNum, values).then(links->db, [](int) { return true; });
              })
        .unwrap();
}

// Works in the opposite order to setFavorite: the local mark comes first and does not depend on
// the radio. With tellRadio set and the radio not ready, the future fails with noLink, yet the
// mark is already stored.
QFuture<bool> NodeActions::setIgnored(quint32 nodeNum, bool ignored, bool tellRadio) {
    const Links links = _links;
    NodesCompanion values;
    values.isIgnored = ignored;
    return _update(links, nodeNum, values)
        .then(links->db,
              [links, nodeNum, ignored, tellRadio](int) -> QFuture<bool> {
                  if (!tellRadio) return readyFuture(true);
                  return _admin(links, ignored ? makeAdminMessage({.setIgnoredNode = nodeNum})
                                               : makeAdminMessage({.removeIgnoredNode = nodeNum}));
              })
        .unwrap();
}

// Radio first, as in setFavorite, so a refused or unconfirmed request keeps the local row.
QFuture<bool> NodeActions::remove(quint32 nodeNum) {
    const Links links = _links;
    return _admin(links, makeAdminMessage({.removeByNodenum = nodeNum}))
        .then(links->db,
              [links, nodeNum](bool acked) -> QFuture<bool> {
                  if (!acked) return readyFuture(false);
                  return links->db->nodes().remove(_nodeRow(nodeNum)).then(links->db, [](int) { return true; });
              })
        .unwrap();
}

// ---- Plain functions -----------------------------------------------------------------------

bool hasPosition(const Node& row) {
    if (!row.latitude || !row.longitude) return false;
    // Only the exact pair 0, 0 counts as no position; a point on the equator such as 0, 37.6 is
    // kept.
    return !(*row.latitude == 0.0 && *row.longitude == 0.0);
}

// Serves more than the own node: _ownUser passes the own row, contactUrl whichever row it was
// given.
durazodaze::User ownUser(const Node& row) {
    return makeUser({
        .id = row.userId.isEmpty() ? nodeIdString(quint32(row.num)) : row.userId,
        .longName = row.longName,
        .shortName = row.shortName,
        .hwModel = valueOf<durazodaze::HardwareModel>(row.hwModel),
        .role = valueOf<durazodaze::Config_DeviceConfig_Role>(row.role),
        .publicKey = row.publicKey,
        .isUnmessagable = row.isUnmessagable,
    });
}

std::optional<QString> contactUrl(const Node& row, bool manuallyVerified) {
    // A value from directBlock means that direct messages are blocked, so there is no link to
    // share.
    if (directBlock(row)) return std::nullopt;
    // The bytes are encoded without padding: a 4-byte message would give 6 characters instead of
    // 8.
    const QByteArray contact = writeToBuffer(makeSharedContact(quint32(row.num), ownUser(row), manuallyVerified));
    // Base64 holds "=" only as trailing padding.
    const QByteArray payload = contact.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The contact stands after the "#", in the fragment, which browsers do not send to the host
    // when the link is opened.
    return QStringLiteral("https://") + QLatin1String(ContactLinkSettings::linkHost) + QStringLiteral("/v/#") +
           QString::fromLatin1(payload);
}
