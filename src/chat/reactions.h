// Reactions: replies that carry one emoji, folded by the chat into the message they answer.
#pragma once

#include "store/tables/message.h"

#include <QList>
#include <QString>

#include <optional>

// A reply is a reaction when it carries the emoji flag or its text is emoji only.
bool isReaction(const Message& message);

// One emoji with the reactions that carry it: at most one per sender (the earliest), oldest first.
struct ReactionGroup {
    QString emoji;
    QList<Message> reactions;

    bool operator==(const ReactionGroup& other) const = default;
};

// The reactions to one message grouped by their trimmed text (blank texts are skipped), the
// groups in the order of their earliest reaction.
QList<ReactionGroup> groupReactions(const QList<Message>& reactions);

// Every reaction of the groups, oldest first.
QList<Message> allReactions(const QList<ReactionGroup>& groups);

// Where a reaction came from: "TX" for an own one; "NET" for one received only through the
// mirror; "RX" for one heard on the radio, followed by " · " and the direct signal or the hop
// count when known; none when the source is unknown.
std::optional<QString> reactionSource(const Message& reaction);
