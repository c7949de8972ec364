/*
 * Creates key backups and converts them to and from JSON. make() derives the public key
 * asynchronously, while fromJson() parses a text and leaves the checks to fromJsonObject(). Both
 * ways in decode the private key first, which upholds the rule that `priv` is a valid key. Failure
 * is an empty optional in each case.
 */
#include "config/key_backup.h"

#include "config/security_key.h"
#include "core/async/future_outcome.h"
#include "core/proto/node_id.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace {

// A JSON number that is a whole number JSON readers keep exactly.
std::optional<qint64> _integer(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    // The bound is 2^53, and testing it first keeps the cast in range. 1.5 fails the trunc test.
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9007199254740992.0) return std::nullopt;
    return qint64(d);
}

}  // namespace

QFuture<std::optional<KeyBackup>> KeyBackup::make(quint32 num, const QString& priv,
                                                  const std::optional<QString>& name) {
    const std::optional<QByteArray> key = SecurityKey::decode(priv);
    if (!key) return readyFuture(std::optional<KeyBackup>());
    // Taken before the derivation starts, so the backup carries the time of the call, not of its
    // completion.
    const QDateTime now = QDateTime::currentDateTime();
    // The continuation may run after make() has returned, so it holds copies of its inputs.
    return SecurityKey::publicFor(*key).then(
        [num, priv, name, now](const std::optional<QByteArray>& pub) -> std::optional<KeyBackup> {
            if (!pub) return std::nullopt;
            return KeyBackup{num, SecurityKey::encode(*pub), priv, now, name};
        });
}

OrderedJsonObject KeyBackup::toJson() const {
    OrderedJsonObject object;
    object.insert(QStringLiteral("num"), qint64(num));
    object.insert(QStringLiteral("pub"), pub);
    object.insert(QStringLiteral("priv"), priv);
    object.insert(QStringLiteral("time"), time.toMSecsSinceEpoch());
    if (name) object.insert(QStringLiteral("name"), *name);
    return object;
}

std::optional<KeyBackup> KeyBackup::fromJson(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return fromJsonObject(document.object());
}

std::optional<KeyBackup> KeyBackup::fromJsonObject(const QJsonObject& object) {
    const QJsonValue priv = object.value(QLatin1String("priv"));
    // The text is kept as it was read; decoding serves only as the check.
    if (!priv.isString() || !SecurityKey::decode(priv.toString())) return std::nullopt;
    // A node number is an unsigned 32-bit value; anything else is not a node of the mesh.
    const std::optional<qint64> num = _integer(object.value(QLatin1String("num")));
    // Must precede the cast to quint32 below, which would turn 4294967296 into node 0.
    if (!num || *num < 0 || *num > 0xFFFFFFFFLL) return std::nullopt;
    const QJsonValue pub = object.value(QLatin1String("pub"));
    // The member may be left out, and toString() then gives an empty text. A JSON null is neither
    // undefined nor a string, so it is refused.
    if (!pub.isUndefined() && !pub.isString()) return std::nullopt;
    const std::optional<qint64> ms = _integer(object.value(QLatin1String("time")));
    // Unlike "pub" and "name", the time is required.
    if (!ms) return std::nullopt;
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(*ms);
    if (!time.isValid()) return std::nullopt;
    const QJsonValue name = object.value(QLatin1String("name"));
    if (!name.isUndefined() && !name.isString()) return std::nullopt;
    return KeyBackup{quint32(*num), pub.toString(), priv.toString(), time,
                     name.isString() ? std::optional<QString>(name.toString()) : std::nullopt};
}

QString KeyBackup::label() const {
    const QString id = QLatin1Char('(') + nodeIdString(num) + QLatin1Char(')');
    // An empty name is treated like no name, which avoids a label starting with a blank.
    if (name && !name->isEmpty()) return *name + QLatin1Char(' ') + id;
    return id;
}
