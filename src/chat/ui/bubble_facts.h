// What the message bubble draws, decided without drawing: its colour, corners, spacing, the
// author line and avatar at the group's edges, the source marks, the gateway chip, the time and
// the delivery mark. The message list hands them to each row as one typed value.
#pragma once

#include "chat/bubble_groups.h"
#include "store/tables/message.h"

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// One labelled source mark of the footer; an empty icon means the text stands alone.
struct SourceMarkFact {
    QString icon;  // "radio", "branch", "globe" or empty
    QString text;
    QString tooltip;

    bool operator==(const SourceMarkFact& other) const = default;
};

namespace BubbleChoice {
Q_NAMESPACE
// The theme colour a bubble box is filled with; the list's palette holds them in this order.
enum class Colour { tertiaryContainer, primaryContainer, mention, surfaceContainerHigh };
Q_ENUM_NS(Colour)
// The delivery mark of an own message.
enum class AckMark { none, clock, doubleTick, verifiedSeal, crossedShield, exclamation };
Q_ENUM_NS(AckMark)
enum class AckColour { outline, primary, green, error };
Q_ENUM_NS(AckColour)
}  // namespace BubbleChoice

using BubbleColour = BubbleChoice::Colour;
using AckMark = BubbleChoice::AckMark;
using AckColour = BubbleChoice::AckColour;

// The names of the choices: the theme colour ("primaryContainer"), the mark ("doubleTick"; empty
// for none) and the mark's colour role ("outline", "primary", "green", "error").
QString choiceName(BubbleColour colour);
QString choiceName(AckMark mark);
QString choiceName(AckColour colour);

struct BubbleInput {
    Message message;
    BubblePos pos = BubblePos::single;
    bool highlighted = false;
    bool mention = false;   // addressed to the user (a mention colour is given)
    bool mirrorOn = false;  // the mirror service is in use
};

// One bubble's facts as a row of the message list reads them.
struct BubbleFacts {
    Q_GADGET
    QML_VALUE_TYPE(bubbleFacts)
    Q_PROPERTY(bool outgoing MEMBER outgoing)
    Q_PROPERTY(bool avatarColumn MEMBER avatarColumn)
    Q_PROPERTY(bool showAvatar MEMBER showAvatar)
    Q_PROPERTY(bool showAuthor MEMBER showAuthor)
    Q_PROPERTY(BubbleChoice::Colour colour MEMBER colour)
    // The same colour as a plain number, for the bindings that pick the fill by it.
    Q_PROPERTY(int fill READ fillIndex)
    Q_PROPERTY(int radiusTopLeft MEMBER radiusTopLeft)
    Q_PROPERTY(int radiusTopRight MEMBER radiusTopRight)
    Q_PROPERTY(int radiusBottomLeft MEMBER radiusBottomLeft)
    Q_PROPERTY(int radiusBottomRight MEMBER radiusBottomRight)
    Q_PROPERTY(int spacingAbove MEMBER spacingAbove)
    Q_PROPERTY(int spacingBelow MEMBER spacingBelow)
    Q_PROPERTY(double mirrorId READ mirrorIdNumber)
    Q_PROPERTY(QString time MEMBER time)
    Q_PROPERTY(QString ackHint MEMBER ackHint)
    // What a screen reader says after the text: the time, then the delivery hint.
    Q_PROPERTY(QString spoken READ spoken)

public:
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

    double mirrorIdNumber() const { return double(mirrorId); }
    int fillIndex() const { return int(colour); }
    QString spoken() const;
    bool operator==(const BubbleFacts& other) const = default;
    // The facts as named values (the colour and marks by their names).
    QVariantMap toVariant() const;
    // Back from `toVariant`; what is missing keeps its default.
    static BubbleFacts fromVariant(const QVariantMap& map);
};
Q_DECLARE_METATYPE(BubbleFacts)

// The message a reply answers, as its bubble quotes it: `loaded` once that message is among the
// shown ones (then its sender and text), a note while it is not.
struct BubbleQuote {
    Q_GADGET
    QML_VALUE_TYPE(bubbleQuote)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(double replyId READ replyIdNumber)
    Q_PROPERTY(bool loaded MEMBER loaded)
    Q_PROPERTY(double fromNum READ fromNumber)
    Q_PROPERTY(QString body MEMBER body)
    Q_PROPERTY(QString text MEMBER text)

public:
    bool shown = false;  // the row answers a message
    qint64 replyId = 0;
    bool loaded = false;
    qint64 fromNum = 0;
    QString body;
    QString text;  // the quote line (see quoteText)

    double replyIdNumber() const { return double(replyId); }
    double fromNumber() const { return double(fromNum); }
    bool operator==(const BubbleQuote& other) const = default;
};
Q_DECLARE_METATYPE(BubbleQuote)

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
