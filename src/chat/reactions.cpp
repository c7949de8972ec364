/*
 * Recognises reactions among replies, folds them into groups by emoji, and describes how one
 * arrived. Grouping depends on time order, so the lists are sorted before they are folded or
 * returned.
 */
#include "chat/reactions.h"

#include "chat/emoji_text.h"
#include "chat/message_facts.h"
#include "core/proto/russian_plural.h"

#include <algorithm>

namespace {

QList<Message> _oldestFirst(QList<Message> messages) {
    // The stable sort keeps the input order of reactions with equal times.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const Message& a, const Message& b) { return a.rxTime < b.rxTime; });
    return messages;
}

}  // namespace

bool isReaction(const Message& message) {
    if (!message.replyId) return false;
    return message.emoji != 0 || isEmojiOnly(message.body);
}

QList<ReactionGroup> groupReactions(const QList<Message>& reactions) {
    QList<ReactionGroup> groups;
    // Going oldest first makes the first entry met for a sender the earliest one, and puts the
    // groups in order of first use.
    for (const Message& reaction : _oldestFirst(reactions)) {
        const QString key = reaction.body.trimmed();
        if (key.isEmpty()) continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const ReactionGroup& g) { return g.emoji == key; });
        if (group == groups.end()) {
            groups.append({key, {}});
            // append() may reallocate the list, so the iterator has to be taken again.
            group = groups.end() - 1;
        }
        const bool senderCounted = std::any_of(group->reactions.cbegin(), group->reactions.cend(),
                                               [&](const Message& m) { return m.fromNum == reaction.fromNum; });
        if (!senderCounted) group->reactions.append(reaction);
    }
    return groups;
}

QList<Message> allReactions(const QList<ReactionGroup>& groups) {
    QList<Message> all;
    for (const ReactionGroup& group : groups) all += group.reactions;
    // Each group is sorted but their concatenation is not: times 1, 5 and 3 must become 1, 3, 5.
    return _oldestFirst(all);
}

std::optional<QString> reactionSource(const Message& reaction) {
    if (reaction.isOutgoing) return QStringLiteral("TX");
    if (!reaction.heardOnRadio) {
        if (reaction.heardOnMirror) return QStringLiteral("NET");
        return std::nullopt;
    }
    QString source = QStringLiteral("RX");
    // The signal text exists only at zero hops; otherwise a start of 3 and a limit of 1 give a
    // count of 2, and a negative difference leaves plain "RX".
    if (const std::optional<QString> signal = directSignal(reaction)) {
        source += QStringLiteral(" · ") + *signal;
    } else if (reaction.hopStart && reaction.hopLimit && *reaction.hopStart - *reaction.hopLimit >= 0) {
        source += QStringLiteral(" · ") + hopCount(*reaction.hopStart - *reaction.hopLimit);
    }
    return source;
}
