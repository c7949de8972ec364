// Search within one conversation: every word of the query must occur in the message text.
#pragma once

#include "store/tables/message.h"

#include <QList>
#include <QString>
#include <QStringList>

class ChatSearch {
public:
    // The query in lower case, split at runs of white space, empty pieces dropped.
    static QStringList words(const QString& query);

    // The messages whose lower-cased text contains every word of the query as a substring, in
    // input order; none for a query without words.
    static QList<Message> filter(const QList<Message>& messages, const QString& query);
};
