#pragma once

#include "store/tables/message.h"

#include <QList>

// One direct-chat entry of the chat list: the other node and the newest message exchanged with
// it, in either direction; an immutable value.
struct Conversation {
    qint64 peer = 0;
    Message last;

    bool operator==(const Conversation&) const = default;
};

// The other node of a direct message: its destination when outgoing, its sender otherwise.
qint64 peerOf(const Message& message);

// One entry per peer from direct messages given newest first: the first message met for a peer
// is its newest, and peers come in the order they were first met (newest conversation first).
QList<Conversation> buildConversations(const QList<Message>& newestFirst);
