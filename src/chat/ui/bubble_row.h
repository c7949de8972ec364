// One row of the message list as its delegate reads it: the message's own fields with its
// bubble's facts, quote, reaction chips, day chip, sender's name and measured text width, in one
// value. A row given another message takes it in one change, so each of its bindings runs once.
#pragma once

#include "chat/ui/bubble_facts.h"

#include <QtQml/qqmlregistration.h>
#include <QMetaType>
#include <QString>
#include <QVariantList>

struct BubbleRow {
    Q_GADGET
    QML_VALUE_TYPE(bubbleRow)
    Q_PROPERTY(double packetId READ packetIdNumber)
    Q_PROPERTY(double fromNum READ fromNumber)
    Q_PROPERTY(QString body MEMBER body)
    Q_PROPERTY(QString plainBody MEMBER plainBody)
    Q_PROPERTY(bool outgoing MEMBER outgoing)
    Q_PROPERTY(bool filtered MEMBER filtered)
    Q_PROPERTY(bool collapsed MEMBER collapsed)
    Q_PROPERTY(BubbleFacts facts MEMBER facts)
    Q_PROPERTY(BubbleQuote quote MEMBER quote)
    Q_PROPERTY(QVariantList reactions MEMBER reactions)
    Q_PROPERTY(int reactionCount READ reactionCount)
    Q_PROPERTY(bool startsDay MEMBER startsDay)
    Q_PROPERTY(QString dayLabel MEMBER dayLabel)
    Q_PROPERTY(QString author MEMBER author)
    Q_PROPERTY(double bodyWidth MEMBER bodyWidth)
    Q_PROPERTY(bool links MEMBER links)
    Q_PROPERTY(QString avatarName MEMBER avatarName)

public:
    qint64 packetId = 0;
    qint64 fromNum = 0;
    QString body;
    // The body as plain text draws it: its hyphenated words kept whole.
    QString plainBody;
    bool outgoing = false;
    // Shown though the word filter matched it; from an ignored node, drawn folded.
    bool filtered = false;
    bool collapsed = false;
    BubbleFacts facts;
    BubbleQuote quote;
    // The reaction chips ("emoji", "count", "countText", "accessibleName").
    QVariantList reactions;
    // A day chip above the bubble where a day starts, and its text ("" without one).
    bool startsDay = false;
    QString dayLabel;
    // The sender's long name, or its node id without one.
    QString author;
    // The widest line of the body in the body font, rounded up, + 2.
    double bodyWidth = 0;
    // The body holds a web link (drawn as one; pictures are among them).
    bool links = false;
    // The sender's short name for the avatar beside the newest bubble of a group ("" elsewhere).
    QString avatarName;

    double packetIdNumber() const { return double(packetId); }
    double fromNumber() const { return double(fromNum); }
    int reactionCount() const { return int(reactions.size()); }
    bool operator==(const BubbleRow& other) const = default;
};
Q_DECLARE_METATYPE(BubbleRow)
