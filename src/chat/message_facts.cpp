/*
 * Turns the stored fields of a message into display texts: labelled identifier rows, and a signal
 * text that exists only when no hop was used up.
 */
#include "chat/message_facts.h"

#include "core/proto/node_id.h"

#include <QStringList>

QList<IdentifierRow> messageIds(const Message& message) {
    QList<IdentifierRow> rows;
    if (message.packetId > 0) {
        rows.append({QStringLiteral("ID пакета"), QString::number(message.packetId)});
        // Padding only widens: packet id 2748 gives 0x00000abc, and a longer value keeps its
        // digits.
        rows.append({QStringLiteral("ID пакета (hex)"),
                     QStringLiteral("0x") + QString::number(message.packetId, 16).rightJustified(8, QLatin1Char('0'))});
    } else if (message.mirrorId) {
        rows.append({QStringLiteral("ID в зеркале"), QString::number(*message.mirrorId)});
    }
    rows.append({QStringLiteral("Отправитель"), nodeIdString(static_cast<quint32>(message.fromNum))});
    return rows;
}

std::optional<QString> directSignal(const Message& message) {
    if (!message.heardOnRadio || message.isOutgoing || !message.hopStart || !message.hopLimit) return std::nullopt;
    // A start of 3 with a limit of 3 means no hop was spent; with a limit of 2 the signal would
    // describe a relay, not the sender.
    if (*message.hopStart - *message.hopLimit != 0) return std::nullopt;
    QStringList parts;
    if (message.rxSnr && *message.rxSnr != 0)
        parts.append(QStringLiteral("S ") + QString::number(*message.rxSnr, 'f', 1));
    if (message.rxRssi && *message.rxRssi != 0) parts.append(QStringLiteral("R ") + QString::number(*message.rxRssi));
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}
