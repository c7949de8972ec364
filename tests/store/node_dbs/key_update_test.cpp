/*
 * Checks the verdict on a key that a node announces, given the key stored for it and whether the
 * node is the program's own. The function under test takes plain values, so there is no database
 * or fixture, and a new rule needs just another row in the table.
 */
#include "store/node_dbs/key_update.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

QByteArray bytes(int length, char fill = 'k') { return QByteArray(length, fill); }

// Flips the lowest bit of the last byte, so 'k' (0x6B) becomes 'j' (0x6A) and the length stays the
// same. A comparison by length or by the first bytes would miss it. The key must not be empty.
QByteArray withOneByteChanged(QByteArray key) {
    key[key.size() - 1] = char(key.at(key.size() - 1) ^ 0x01);
    return key;
}

}  // namespace

TEST(KeyUpdate, VerdictTable) {
    struct Case {
        const char* what;
        std::optional<QByteArray> stored;
        QByteArray announced;
        bool own;
        KeyUpdate verdict;
    };
    const QByteArray key = bytes(32);
    // An empty announced key is ignored before anything else counts. For the own node the length
    // decides: 32 bytes are stored even over a different key, 31 or 33 are ignored. For another
    // node the first key is stored at whatever length, an empty stored key counting as none; after
    // that equal bytes match and the rest is a mismatch.
    const QList<Case> cases = {
        {"empty key, other node without stored key", std::nullopt, {}, false, KeyUpdate::ignore},
        {"empty key, other node with stored key", key, {}, false, KeyUpdate::ignore},
        {"empty key, own node", std::nullopt, {}, true, KeyUpdate::ignore},
        {"own node, 32 bytes, nothing stored", std::nullopt, key, true, KeyUpdate::store},
        {"own node, 32 bytes equal to the stored key", key, key, true, KeyUpdate::store},
        {"own node, 32 bytes different from the stored key", key, bytes(32, 'z'), true, KeyUpdate::store},
        {"own node, 31 bytes", std::nullopt, bytes(31), true, KeyUpdate::ignore},
        {"own node, 33 bytes", key, bytes(33), true, KeyUpdate::ignore},
        {"other node, nothing stored, 32 bytes", std::nullopt, key, false, KeyUpdate::store},
        {"other node, nothing stored, 5 bytes", std::nullopt, bytes(5), false, KeyUpdate::store},
        {"other node, empty stored key, 40 bytes", QByteArray(), bytes(40), false, KeyUpdate::store},
        {"other node, same bytes", key, key, false, KeyUpdate::match},
        {"other node, one byte differs", key, withOneByteChanged(key), false, KeyUpdate::mismatch},
        {"other node, longer key with the stored one as prefix", key, key + "x", false, KeyUpdate::mismatch},
        {"other node, shorter key", key, key.left(31), false, KeyUpdate::mismatch},
    };
    for (const Case& c : cases) EXPECT_EQ(keyUpdate(c.stored, c.announced, c.own), c.verdict) << c.what;
}

TEST(KeyUpdate, TextForm) {
    EXPECT_EQ(keyUpdateText(KeyUpdate::store), QStringLiteral("KeyUpdate.store"));
    EXPECT_EQ(keyUpdateText(KeyUpdate::match), QStringLiteral("KeyUpdate.match"));
    EXPECT_EQ(keyUpdateText(KeyUpdate::mismatch), QStringLiteral("KeyUpdate.mismatch"));
    EXPECT_EQ(keyUpdateText(KeyUpdate::ignore), QStringLiteral("KeyUpdate.ignore"));
}
