#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What to do with the public key a node announces, measured against the key the program
// already trusts for that node (nodes.public_key):
// - store: take the announced key as the node's trusted key (and clear new_public_key);
// - match: the announced key is the trusted one; nothing to write;
// - mismatch: it differs from the trusted key; it goes aside into new_public_key;
// - ignore: nothing to do with it.
enum class KeyUpdate { store, match, mismatch, ignore };

// The verdict for an announced key. The first rule that applies decides:
// 1. an empty announced key: ignore;
// 2. the own node: store a key of exactly 32 bytes (even one equal to the stored key), ignore
//    any other length;
// 3. no stored key, or an empty one: store, whatever the announced key's length;
// 4. the same bytes as stored: match; otherwise mismatch.
KeyUpdate keyUpdate(const std::optional<QByteArray>& storedKey, const QByteArray& announcedKey, bool ownNode);

// "KeyUpdate." followed by the value's name ("KeyUpdate.mismatch").
QString keyUpdateText(KeyUpdate verdict);
