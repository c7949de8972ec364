/*
 * Joins a text's Latin and Russian letters in lower case and compares the result with four whole
 * words: "Ping 5!" matches, "ping me" becomes "pingme" and does not.
 */
#include "mesh/ping_guard.h"

#include <QStringList>

bool PingGuard::isPing(const QString& text) {
    static const QStringList words = {QStringLiteral("ping"), QStringLiteral("пинг"), QStringLiteral("test"),
                                      QStringLiteral("тест")};
    QString letters;
    for (const QChar c : text.toLower()) {
        const char16_t u = c.unicode();
        // ё lies outside the range а–я in Unicode, hence its own test.
        if ((u >= u'a' && u <= u'z') || (u >= u'а' && u <= u'я') || u == u'ё') letters.append(c);
    }
    return words.contains(letters);
}

bool PingGuard::shouldAsk(const QString& text, bool enabled) { return enabled && isPing(text); }
