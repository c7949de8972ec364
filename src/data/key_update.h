#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What to do with a public key that a node announces in its user record.
enum class KeyUpdate {
    store,     // take it as the node's trusted key
    match,     // it equals the trusted key
    mismatch,  // it differs from the trusted key: keep it aside as the node's new key
    ignore,    // do nothing with it
};

// "KeyUpdate." followed by the value's name.
QString keyUpdateText(KeyUpdate verdict);

// The verdict on `announced` for a node whose trusted key is `stored` (none when the node has no
// row or no key). Rules, the first that applies decides: an empty announcement is ignored; the
// own node stores any 32-byte key (also an equal one) and ignores other lengths; a node without a
// stored key, or with an empty one, stores whatever it announces; otherwise equal bytes match and
// anything else mismatches.
KeyUpdate keyUpdate(const std::optional<QByteArray>& stored, const QByteArray& announced, bool ownNode);
