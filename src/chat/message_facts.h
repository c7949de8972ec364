// Facts of one message shown by the bubble, the message menu and the reaction list: its
// identifiers and the signal it was heard with.
#pragma once

#include "store/tables/message.h"

#include <QList>
#include <QString>

#include <optional>

// One line of the identifier list: a label and its value.
struct IdentifierRow {
    QString label;
    QString value;

    bool operator==(const IdentifierRow& other) const = default;
};

// "ID пакета" and "ID пакета (hex)" (0x and at least 8 lower-case digits) for a radio packet id
// above 0, else "ID в зеркале" when the message has a mirror id; always last "Отправитель" with
// the sender's node id text.
QList<IdentifierRow> messageIds(const Message& message);

// For an incoming message heard on the radio directly (hop start equals hop limit): "S " and the
// SNR with one decimal, "R " and the RSSI, joined by " · ", each left out when absent or 0.
// None for any other message or when both are left out.
std::optional<QString> directSignal(const Message& message);
