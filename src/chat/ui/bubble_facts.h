// What the message bubble draws, decided without drawing: its colour, corners, spacing, the
// author line and avatar at the group's edges, the source marks, the gateway chip, the time and
// the delivery mark. The bubble QML reads these through `toVariant`.
#pragma once

#include "chat/bubble_groups.h"
#include "store/tables/message.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// The theme colour a bubble box is filled with.
enum class BubbleColour { tertiaryContainer, primaryContainer, mention, surfaceContainerHigh };

// One labelled source mark of the footer; an empty icon means the text stands alone.
struct SourceMarkFact {
    QString icon;  // "radio", "branch", "globe" or empty
    QString text;
    QString tooltip;

    bool operator==(const SourceMarkFact& other) const = default;
};

// The delivery mark of an own message.
enum class AckMark { none, clock, doubleTick, verifiedSeal, crossedShield, exclamation };
enum class AckColour { outline, primary, green, error };

struct BubbleInput {
    Message message;
    BubblePos pos = BubblePos::single;
    bool highlighted = false;
    bool mention = false;   // addressed to the user (a mention colour is given)
    bool mirrorOn = false;  // the mirror service is in use
};

struct BubbleFacts {
    bool outgoing = false;
    // Incoming rows keep a 36 px avatar column; the avatar itself stands only by the newest.
    bool avatarColumn = false;
    bool showAvatar = false;
    bool showAuthor = false;
    BubbleColour colour = BubbleColour::surfaceContainerHigh;
    int radiusTopLeft = 16;
    int radiusTopRight = 16;
    int radiusBottomLeft = 16;
    int radiusBottomRight = 16;
    int spacingAbove = 4;
    int spacingBelow = 4;
    // Marks before the source marks: sent encrypted to this node, signature checked.
    bool pkiEncrypted = false;
    bool signedBySender = false;
    QList<SourceMarkFact> sourceMarks;
    bool relayChip = false;
    qint64 mirrorId = 0;  // the mirror's message id behind the chip (0: none)
    qint64 relayCount = 0;
    QString relayHint;
    QString time;
    AckMark ack = AckMark::none;
    AckColour ackColour = AckColour::outline;
    QString ackHint;

    QVariantMap toVariant() const;
};

BubbleFacts bubbleFacts(const BubbleInput& input);

// The footer's source marks: RX, the hop count and the direct signal for incoming radio
// messages; else TX or NET for messages the mirror saw while the mirror is in use.
QList<SourceMarkFact> sourceMarks(const Message& message, bool mirrorOn);

// "HH:mm" of the receive time in its own zone.
QString bubbleTime(const QDateTime& rxTime);

// The quote line of a reply: "Ответ на сообщение" while the answered message is not loaded,
// else the author (possibly empty), ": " and the answered body.
QString quoteText(const Message* answered, const QString& answeredAuthor);

// The gateway chip's tooltip.
QString relayHint(qint64 count);
