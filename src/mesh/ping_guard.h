#pragma once

#include <QString>

// Recognises texts that are only a test word ("ping", "пинг", "test", "тест"), whatever the
// case and whatever else besides letters they carry ("Ping!", "t e s t", "пинг123"), so that
// the conversation can ask whether such a message belongs in the service channel.
class PingGuard {
public:
    // The text's Latin letters a–z and Cyrillic letters а–я and ё, lower-cased, are exactly one
    // of the test words.
    static bool isPing(const QString& text);
    // The check is enabled and the text is a ping.
    static bool shouldAsk(const QString& text, bool enabled);
};
