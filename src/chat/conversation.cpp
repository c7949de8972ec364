/*
 * Reduces direct messages to one entry per peer in a single pass; the result is right only if the
 * input is already newest first.
 */
#include "chat/conversation.h"

#include <QSet>

qint64 peerOf(const Message& message) { return message.isOutgoing ? message.toNum : message.fromNum; }

QList<Conversation> buildConversations(const QList<Message>& newestFirst) {
    QList<Conversation> out;
    QSet<qint64> seen;
    for (const Message& message : newestFirst) {
        const qint64 peer = peerOf(message);
        if (seen.contains(peer)) continue;
        seen.insert(peer);
        out.append(Conversation{peer, message});
    }
    return out;
}
