#pragma once

#include "store/json/ordered_json_object.h"

#include <QDateTime>
#include <QFuture>
#include <QJsonObject>
#include <QString>

#include <optional>

// A copy of one node's private key (X25519), kept in the secure store or in a key backup file.
// `priv` always decodes to exactly 32 bytes.
struct KeyBackup {
    quint32 num = 0;
    // Standard Base64 of the public key; empty when a stored backup carried none.
    QString pub;
    QString priv;
    QDateTime time;
    std::optional<QString> name;

    // A backup of the private key text made now, with the public key derived from it; nothing
    // when the text is not standard Base64 of 32 bytes.
    [[nodiscard]] static QFuture<std::optional<KeyBackup>> make(quint32 num, const QString& priv,
                                                                const std::optional<QString>& name = std::nullopt);

    // The JSON object: "num", "pub", "priv", "time" (milliseconds since the epoch) and "name"
    // (left out without a name).
    OrderedJsonObject toJson() const;
    // The backup of a JSON text, or nothing when it is not an acceptable backup; never fails.
    static std::optional<KeyBackup> fromJson(const QByteArray& text);
    // The same for a parsed object.
    static std::optional<KeyBackup> fromJsonObject(const QJsonObject& object);

    // "name (!0000abcd)", or "(!0000abcd)" without a name.
    QString label() const;

    bool operator==(const KeyBackup& other) const = default;
};
