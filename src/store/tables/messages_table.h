#pragma once

#include "store/tables/message.h"
#include "store/tables/messages_companion.h"
#include "store/tables/store_table.h"

// Compiled once, in store_table.cpp.
extern template class StoreTable<Message, MessagesCompanion>;

// The table "messages": every text message and reaction; one row per (packet id, sender).
class MessagesTable : public StoreTable<Message, MessagesCompanion> {
public:
    using StoreTable::StoreTable;

    // The unique key that makes the radio copy and the mirror copy of a message one row; the
    // conflict target of their upserts.
    static QStringList packetKey() { return {QStringLiteral("packet_id"), QStringLiteral("from_num")}; }
};
