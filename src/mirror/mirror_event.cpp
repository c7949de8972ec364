/*
 * Turns one decoded feed object into a typed event, choosing the record reader by the object's
 * type. Input that matches no branch or lacks a usable record ends as a default event, which holds
 * MirrorOther. The readers' exceptions are not caught here, so they reach the caller.
 */
#include "mirror/mirror_event.h"

#include "mirror/mirror_limits.h"

MirrorEvent MirrorEvent::parse(const MirrorJson& object) {
    const MirrorJson type = object.member(QStringLiteral("type"));
    // A type that is not text becomes an empty name, which matches no branch.
    const QString name = type.isText() ? type.toText() : QString();
    if (name == QLatin1String("init")) {
        MirrorInit init;
        for (const MirrorJson& element : object.member(QStringLiteral("messages")).toArray()) {
            // The limit counts records kept, so skipped elements use up none of it.
            if (init.messages.size() >= mirrorlimits::messagesPerAnswer) break;
            if (std::optional<MirrorMessage> message = MirrorMessage::tryParse(element))
                init.messages.append(std::move(*message));
        }
        return MirrorEvent(std::move(init));
    }
    if (name == QLatin1String("new_message")) {
        std::optional<MirrorMessage> message = MirrorMessage::tryParse(object.member(QStringLiteral("message")));
        if (!message) return MirrorEvent();
        return MirrorEvent(MirrorNewMessage{std::move(*message)});
    }
    if (name == QLatin1String("relay_update")) {
        const MirrorJson messageId = object.member(QStringLiteral("message_id"));
        const MirrorJson relay = object.member(QStringLiteral("relay"));
        // Ids start at 1 here; zero or a negative id makes the event MirrorOther.
        if (!messageId.isInteger() || messageId.toInteger() <= 0 || !relay.isObject()) return MirrorEvent();
        return MirrorEvent(MirrorRelayUpdate{messageId.toInteger(), MirrorRelay::fromJson(relay)});
    }
    if (name == QLatin1String("node_update")) {
        std::optional<MirrorNode> node = MirrorNode::tryParse(object.member(QStringLiteral("node")));
        if (!node) return MirrorEvent();
        return MirrorEvent(MirrorNodeUpdate{std::move(*node)});
    }
    return MirrorEvent();
}

QString MirrorEvent::kindName() const {
    // The numbers are positions in MirrorEventKind, where MirrorOther is 0; reordering the variant
    // without changing these cases would give wrong names.
    switch (_kind.index()) {
        case 1:
            return QStringLiteral("MirrorInit");
        case 2:
            return QStringLiteral("MirrorNewMessage");
        case 3:
            return QStringLiteral("MirrorRelayUpdate");
        case 4:
            return QStringLiteral("MirrorNodeUpdate");
        default:
            return QStringLiteral("MirrorOther");
    }
}
