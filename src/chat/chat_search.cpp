#include "chat/chat_search.h"

#include <QRegularExpression>

#include <algorithm>

QStringList ChatSearch::words(const QString& query) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return query.toLower().split(whiteSpace, Qt::SkipEmptyParts);
}

QList<Message> ChatSearch::filter(const QList<Message>& messages, const QString& query) {
    const QStringList queryWords = words(query);
    if (queryWords.isEmpty()) return {};
    QList<Message> found;
    for (const Message& message : messages) {
        const QString body = message.body.toLower();
        if (std::all_of(queryWords.cbegin(), queryWords.cend(),
                        [&](const QString& word) { return body.contains(word); }))
            found.append(message);
    }
    return found;
}
