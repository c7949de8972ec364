/*
 * Sorts an announced public key into one of four verdicts by testing cases in a fixed order, and
 * turns a verdict into text. The own-node case returns before the stored key is looked at, so
 * match and mismatch come out only for other nodes.
 */
#include "data/key_update.h"

namespace {

// Same length and the same byte at every position.
bool _same(const QByteArray& stored, const QByteArray& announced) {
    return stored.size() == announced.size() && stored == announced;
}

}  // namespace

QString keyUpdateText(KeyUpdate verdict) {
    switch (verdict) {
    case KeyUpdate::store:
        return QStringLiteral("KeyUpdate.store");
    case KeyUpdate::match:
        return QStringLiteral("KeyUpdate.match");
    case KeyUpdate::mismatch:
        return QStringLiteral("KeyUpdate.mismatch");
    case KeyUpdate::ignore:
        break;
    }
    return QStringLiteral("KeyUpdate.ignore");
}

KeyUpdate keyUpdate(const std::optional<QByteArray>& stored, const QByteArray& announced, bool ownNode) {
    if (announced.isEmpty())
        return KeyUpdate::ignore;
    if (ownNode)
        return announced.size() == 32 ? KeyUpdate::store : KeyUpdate::ignore;
    // An empty stored key must not reach the comparison below, where a 32-byte announcement would
    // give mismatch instead of store.
    if (!stored || stored->isEmpty())
        return KeyUpdate::store;
    return _same(*stored, announced) ? KeyUpdate::match : KeyUpdate::mismatch;
}
