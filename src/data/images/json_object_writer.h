// Writes one JSON object with its keys in the order they were added (QJsonObject sorts them).
// Text is written as UTF-8 with only the characters that JSON requires escaped.
#pragma once

#include <QByteArray>
#include <QString>

class JsonObjectWriter {
public:
    JsonObjectWriter& add(const QString& key, const QString& text);
    // A value that is already JSON text (a nested object or array), written as it is.
    JsonObjectWriter& addRaw(const QString& key, const QByteArray& json);

    // The object: "{" members "}" without blanks.
    QByteArray toJson() const;

    // A JSON string literal of the text, quotes included.
    static QByteArray quote(const QString& text);

private:
    void _key(const QString& key);

    QByteArray _members;
};
