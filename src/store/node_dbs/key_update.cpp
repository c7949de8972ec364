/*
 * Sorts an announced public key into a verdict by early returns, without state or side effects;
 * acting on the verdict is left to the caller.
 */
#include "store/node_dbs/key_update.h"

namespace {

// The length of a public key the radio accepts for itself.
constexpr qsizetype ownKeyLength = 32;

// Same length and the same byte at every position.
bool _same(const QByteArray& stored, const QByteArray& announced) {
    return stored.size() == announced.size() && stored == announced;
}

}  // namespace

KeyUpdate keyUpdate(const std::optional<QByteArray>& storedKey, const QByteArray& announcedKey, bool ownNode) {
    if (announcedKey.isEmpty()) return KeyUpdate::ignore;
    // Settled before the stored key is looked at, so the own node never gets match or mismatch: 32
    // bytes give store, 31 give ignore.
    if (ownNode) return announcedKey.size() == ownKeyLength ? KeyUpdate::store : KeyUpdate::ignore;
    // Must come before the comparison, which dereferences storedKey.
    if (!storedKey || storedKey->isEmpty()) return KeyUpdate::store;
    return _same(*storedKey, announcedKey) ? KeyUpdate::match : KeyUpdate::mismatch;
}

QString keyUpdateText(KeyUpdate verdict) {
    switch (verdict) {
        case KeyUpdate::store:
            return QStringLiteral("KeyUpdate.store");
        case KeyUpdate::match:
            return QStringLiteral("KeyUpdate.match");
        case KeyUpdate::mismatch:
            return QStringLiteral("KeyUpdate.mismatch");
        case KeyUpdate::ignore:
            return QStringLiteral("KeyUpdate.ignore");
    }
    // Reached when the value is none of the enumerators.
    return QStringLiteral("KeyUpdate.ignore");
}
