#pragma once

#include "mirror/mirror_json.h"
#include "mirror/mirror_message.h"
#include "mirror/mirror_node.h"
#include "mirror/mirror_relay.h"

#include <QList>
#include <QString>

#include <variant>

// The realtime feed's events.
struct MirrorInit {
    // Recent messages sent when the feed connects.
    QList<MirrorMessage> messages;
    bool operator==(const MirrorInit&) const = default;
};
struct MirrorNewMessage {
    MirrorMessage message;
    bool operator==(const MirrorNewMessage&) const = default;
};
struct MirrorRelayUpdate {
    qint64 messageId = 0;
    MirrorRelay relay;
    bool operator==(const MirrorRelayUpdate&) const = default;
};
struct MirrorNodeUpdate {
    MirrorNode node;
    bool operator==(const MirrorNodeUpdate&) const = default;
};
// Anything the feed does not act on.
struct MirrorOther {
    bool operator==(const MirrorOther&) const = default;
};

using MirrorEventKind = std::variant<MirrorOther, MirrorInit, MirrorNewMessage, MirrorRelayUpdate, MirrorNodeUpdate>;

// One event of the realtime feed, read from one decoded JSON object by its "type".
class MirrorEvent {
public:
    MirrorEvent() = default;
    explicit MirrorEvent(MirrorEventKind kind) : _kind(std::move(kind)) {}

    // "init", "new_message", "relay_update" or "node_update"; MirrorOther for any other type,
    // for a message or node that gives no record, and for a relay update without an integer
    // "message_id" and an object "relay". A text member of the wrong kind in a record throws
    // MirrorFormatError.
    static MirrorEvent parse(const MirrorJson& object);

    const MirrorEventKind& kind() const { return _kind; }
    bool isOther() const { return std::holds_alternative<MirrorOther>(_kind); }
    // The kind's name: "MirrorInit", "MirrorNewMessage", "MirrorRelayUpdate", "MirrorNodeUpdate"
    // or "MirrorOther".
    QString kindName() const;

    bool operator==(const MirrorEvent&) const = default;

private:
    MirrorEventKind _kind;
};
