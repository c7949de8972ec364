/*
 * Computes what a message bubble shows, from corner radii to delivery mark, as plain values
 * without drawing anything. bubbleFacts() derives a BubbleFacts from the message, its place in the
 * group and the mirror setting. toVariant() and fromVariant() carry the result through a map,
 * where enums travel as the names given by choiceName(). Those names and the map keys therefore
 * have to agree in both directions.
 */
#include "chat/ui/bubble_facts.h"

#include "chat/message_facts.h"
#include "mesh/delivery.h"

// enumNamed() finds a value by comparing these names, so two values of one enum must not share a
// name. The empty result after the switch is also needed there, since it probes numbers that may
// have no enumerator.
QString choiceName(BubbleColour colour) {
    switch (colour) {
        case BubbleColour::tertiaryContainer:
            return QStringLiteral("tertiaryContainer");
        case BubbleColour::primaryContainer:
            return QStringLiteral("primaryContainer");
        case BubbleColour::mention:
            return QStringLiteral("mention");
        case BubbleColour::surfaceContainerHigh:
            return QStringLiteral("surfaceContainerHigh");
    }
    return {};
}

QString choiceName(AckMark mark) {
    switch (mark) {
        // The empty name is not matched when read back; fromVariant() reaches none through its
        // fallback instead.
        case AckMark::none:
            return {};
        case AckMark::clock:
            return QStringLiteral("clock");
        case AckMark::doubleTick:
            return QStringLiteral("doubleTick");
        case AckMark::verifiedSeal:
            return QStringLiteral("verifiedSeal");
        case AckMark::crossedShield:
            return QStringLiteral("crossedShield");
        case AckMark::exclamation:
            return QStringLiteral("exclamation");
    }
    return {};
}

QString choiceName(AckColour colour) {
    switch (colour) {
        case AckColour::outline:
            return QStringLiteral("outline");
        case AckColour::primary:
            return QStringLiteral("primary");
        case AckColour::green:
            return QStringLiteral("green");
        case AckColour::error:
            return QStringLiteral("error");
    }
    return {};
}

QList<SourceMarkFact> sourceMarks(const Message& message, bool mirrorOn) {
    QList<SourceMarkFact> marks;
    // Radio reception takes precedence, so an incoming message heard both ways gets no "NET" mark.
    // Outgoing messages go to the second branch and get "TX" only when the mirror is on and has
    // heard them.
    if (message.heardOnRadio && !message.isOutgoing) {
        marks.append({QStringLiteral("radio"), QStringLiteral("RX"), QStringLiteral("Слышно в эфире")});
        // A start of 3 and a limit of 1 show "2"; a negative difference gives no hop mark.
        if (message.hopStart && message.hopLimit && *message.hopStart - *message.hopLimit >= 0) {
            const QString hops = QString::number(*message.hopStart - *message.hopLimit);
            marks.append({QStringLiteral("branch"), hops, QStringLiteral("Хопов: ") + hops});
        }
        // directSignal() needs a hop difference of zero, so this mark always follows a hop mark of
        // "0". It has neither icon nor tooltip.
        if (const auto signal = directSignal(message)) marks.append({QString(), *signal, QString()});
    } else if (mirrorOn && message.heardOnMirror) {
        if (message.isOutgoing)
            marks.append({QStringLiteral("radio"), QStringLiteral("TX"), QStringLiteral("Отправлено в эфир")});
        else
            marks.append({QStringLiteral("globe"), QStringLiteral("NET"), QStringLiteral("Из зеркала")});
    }
    return marks;
}

QString bubbleTime(const QDateTime& rxTime) {
    // The time is printed in the zone it already carries; no conversion to local time happens
    // here.
    return rxTime.isValid() ? rxTime.toString(QStringLiteral("HH:mm")) : QString();
}

QString quoteText(const Message* answered, const QString& answeredAuthor) {
    // Without the answered message, neither author nor text can be quoted, so a general phrase
    // stands in.
    if (!answered) return QStringLiteral("Ответ на сообщение");
    return answeredAuthor + QStringLiteral(": ") + answered->body;
}

QString relayHint(qint64 count) { return QStringLiteral("Шлюзы: %1. Показать на карте").arg(count); }

BubbleFacts bubbleFacts(const BubbleInput& input) {
    const Message& m = input.message;
    const BubblePos pos = input.pos;
    BubbleFacts f;
    f.outgoing = m.isOutgoing;
    f.avatarColumn = !m.isOutgoing;
    // In a group of three the oldest bubble carries the author and the newest the avatar; a single
    // bubble has both. avatarColumn stays true for the middle one too, which keeps the group
    // aligned.
    f.showAvatar = !m.isOutgoing && (pos == BubblePos::last || pos == BubblePos::single);
    f.showAuthor = !m.isOutgoing && (pos == BubblePos::first || pos == BubblePos::single);

    // The order sets the priority: a highlight wins over everything, and an own message never
    // takes the mention colour.
    if (input.highlighted)
        f.colour = BubbleColour::tertiaryContainer;
    else if (m.isOutgoing)
        f.colour = BubbleColour::primaryContainer;
    else if (input.mention)
        f.colour = BubbleColour::mention;
    else
        f.colour = BubbleColour::surfaceContainerHigh;

    // The side a bubble stands on is squared where it touches its group neighbours: the top
    // towards the older one, the bottom towards the newer one.
    const int top = (pos == BubblePos::middle || pos == BubblePos::last) ? 4 : 16;
    const int bottom = (pos == BubblePos::first || pos == BubblePos::middle) ? 4 : 16;
    // Only the side the bubble stands on is changed, right for own messages and left for others.
    // An outgoing last bubble gets 4 at the top right and 16 at the bottom right; its left corners
    // keep their defaults.
    if (m.isOutgoing) {
        f.radiusTopRight = top;
        f.radiusBottomRight = bottom;
    } else {
        f.radiusTopLeft = top;
        f.radiusBottomLeft = bottom;
    }
    // Sides facing a group neighbour get 1 and the outer ends of the group 4, so a first bubble
    // has 4 above and 1 below.
    f.spacingAbove = (pos == BubblePos::single || pos == BubblePos::first) ? 4 : 1;
    f.spacingBelow = (pos == BubblePos::single || pos == BubblePos::last) ? 4 : 1;

    f.sourceMarks = sourceMarks(m, input.mirrorOn);
    // The chip needs the mirror id as well as a relay count, so a message unknown to the mirror
    // has none even if it was relayed.
    f.relayChip = input.mirrorOn && m.relayCount >= 1 && m.mirrorId.has_value();
    f.pkiEncrypted = m.pkiEncrypted;
    f.signedBySender = m.xeddsaSigned;
    // 0 stands for no mirror id.
    f.mirrorId = m.mirrorId.value_or(0);
    f.relayCount = m.relayCount;
    f.relayHint = relayHint(m.relayCount);
    f.time = bubbleTime(m.rxTime);

    if (m.isOutgoing) {
        // There is no default case, so a new Delivery value needs its own case here; otherwise the
        // mark would keep its initial value. Incoming messages skip the block altogether.
        switch (deliveryOf(m)) {
            case Delivery::sending:
                f.ack = AckMark::clock;
                f.ackColour = AckColour::outline;
                break;
            case Delivery::delivered:
                f.ack = AckMark::doubleTick;
                f.ackColour = AckColour::primary;
                break;
            case Delivery::proven:
                f.ack = AckMark::verifiedSeal;
                f.ackColour = AckColour::green;
                break;
            case Delivery::forged:
                f.ack = AckMark::crossedShield;
                f.ackColour = AckColour::error;
                break;
            case Delivery::failed:
                f.ack = AckMark::exclamation;
                f.ackColour = AckColour::error;
                break;
        }
        f.ackHint = deliveryHint(m);
    }
    return f;
}

namespace {

// The inverse of choiceName(): tries the numbers 0 to 7 and returns the first whose name equals
// the text. An enumerator numbered 8 or higher would not be found until the bound is raised.
template <class Enum>
Enum enumNamed(const QVariant& value, Enum fallback) {
    const QString name = value.toString();
    for (int i = 0; i < 8; ++i) {
        const auto e = Enum(i);
        // Without the empty check, a missing key would match the first number that has no name and
        // return that instead of the fallback.
        if (choiceName(e) == name && !name.isEmpty()) return e;
    }
    return fallback;
}

}  // namespace

QString BubbleFacts::spoken() const {
    // The comma appears only between two non-empty parts; otherwise the plain sum yields whichever
    // part is present, or nothing.
    return !time.isEmpty() && !ackHint.isEmpty() ? time + QStringLiteral(", ") + ackHint : time + ackHint;
}

BubbleFacts BubbleFacts::fromVariant(const QVariantMap& map) {
    BubbleFacts f;
    // A missing key gives an invalid QVariant, which converts to false, 0 or an empty text in the
    // reads below.
    const auto value = [&](const char* key) { return map.value(QLatin1String(key)); };
    f.outgoing = value("outgoing").toBool();
    f.avatarColumn = value("avatarColumn").toBool();
    f.showAvatar = value("showAvatar").toBool();
    f.showAuthor = value("showAuthor").toBool();
    f.colour = enumNamed(value("colour"), BubbleColour::surfaceContainerHigh);
    // Validity is tested because toInt() returns 0 for a missing key, which could not be told from
    // a stored 0. The fallbacks 16 and 4 are the values bubbleFacts() gives a single bubble.
    f.radiusTopLeft = value("radiusTopLeft").isValid() ? value("radiusTopLeft").toInt() : 16;
    f.radiusTopRight = value("radiusTopRight").isValid() ? value("radiusTopRight").toInt() : 16;
    f.radiusBottomLeft = value("radiusBottomLeft").isValid() ? value("radiusBottomLeft").toInt() : 16;
    f.radiusBottomRight = value("radiusBottomRight").isValid() ? value("radiusBottomRight").toInt() : 16;
    f.spacingAbove = value("spacingAbove").isValid() ? value("spacingAbove").toInt() : 4;
    f.spacingBelow = value("spacingBelow").isValid() ? value("spacingBelow").toInt() : 4;
    f.pkiEncrypted = value("pkiEncrypted").toBool();
    // The key differs from the member name, since "signed" is a reserved word in C++; toVariant()
    // writes the same key.
    f.signedBySender = value("signed").toBool();
    // A missing or non-list value gives an empty list and so no marks.
    for (const QVariant& entry : value("sourceMarks").toList()) {
        const QVariantMap mark = entry.toMap();
        f.sourceMarks.append({mark.value(QStringLiteral("icon")).toString(),
                              mark.value(QStringLiteral("text")).toString(),
                              mark.value(QStringLiteral("tooltip")).toString()});
    }
    f.mirrorId = value("mirrorId").toLongLong();
    f.relayChip = value("relayChip").toBool();
    f.relayCount = value("relayCount").toLongLong();
    f.relayHint = value("relayHint").toString();
    f.time = value("time").toString();
    // An unknown or missing name falls back to no mark in the outline colour.
    f.ack = enumNamed(value("ack"), AckMark::none);
    f.ackColour = enumNamed(value("ackColour"), AckColour::outline);
    f.ackHint = value("ackHint").toString();
    return f;
}

// A field added to BubbleFacts must be written here and read in fromVariant() under the same key,
// or it is lost on the way through the map.
QVariantMap BubbleFacts::toVariant() const {
    QVariantList marks;
    for (const auto& mark : sourceMarks)
        marks.append(QVariantMap{{QStringLiteral("icon"), mark.icon},
                                 {QStringLiteral("text"), mark.text},
                                 {QStringLiteral("tooltip"), mark.tooltip}});
    // mirrorId is written as a double, which holds whole numbers exactly up to 2^53; fromVariant()
    // turns it back into an integer.
    return {
        {QStringLiteral("outgoing"), outgoing},
        {QStringLiteral("avatarColumn"), avatarColumn},
        {QStringLiteral("showAvatar"), showAvatar},
        {QStringLiteral("showAuthor"), showAuthor},
        {QStringLiteral("colour"), choiceName(colour)},
        {QStringLiteral("radiusTopLeft"), radiusTopLeft},
        {QStringLiteral("radiusTopRight"), radiusTopRight},
        {QStringLiteral("radiusBottomLeft"), radiusBottomLeft},
        {QStringLiteral("radiusBottomRight"), radiusBottomRight},
        {QStringLiteral("spacingAbove"), spacingAbove},
        {QStringLiteral("spacingBelow"), spacingBelow},
        {QStringLiteral("pkiEncrypted"), pkiEncrypted},
        {QStringLiteral("signed"), signedBySender},
        {QStringLiteral("sourceMarks"), marks},
        {QStringLiteral("mirrorId"), double(mirrorId)},
        {QStringLiteral("relayChip"), relayChip},
        {QStringLiteral("relayCount"), relayCount},
        {QStringLiteral("relayHint"), relayHint},
        {QStringLiteral("time"), time},
        {QStringLiteral("ack"), choiceName(ack)},
        {QStringLiteral("ackColour"), choiceName(ackColour)},
        {QStringLiteral("ackHint"), ackHint},
    };
}
