/*
 * Pins the verdict on an announced key as a table of stored key, announced key and whose node it
 * is, then the text form of each verdict used there.
 */
#include "data/key_update.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The shared default fill makes bytes(33) begin with all of bytes(32), so the longer-key row
// differs in length alone.
QByteArray bytes(int n, char fill = 'k') {
    return QByteArray(n, fill);
}

struct KeyCase {
    const char* name;
    // No value and an empty array are separate inputs; for another node both lead to store.
    std::optional<QByteArray> stored;
    QByteArray announced;
    // When true, a 32-byte key gives store even if it equals the stored one, where another node's
    // would give match.
    bool own;
    KeyUpdate expected;
};

TEST(KeyUpdate, Verdicts) {
    QByteArray oneByteOff = bytes(32);
    // Same length, first 17 bytes equal: only comparing contents beyond them yields mismatch.
    oneByteOff[17] = 'x';
    const KeyCase cases[] = {
        {"empty announcement, other node", bytes(32), QByteArray(), false, KeyUpdate::ignore},
        {"empty announcement, own node", std::nullopt, QByteArray(), true, KeyUpdate::ignore},
        {"own node, 32 bytes equal to stored", bytes(32), bytes(32), true, KeyUpdate::store},
        {"own node, 32 bytes over a different key", bytes(32, 'a'), bytes(32), true, KeyUpdate::store},
        {"own node, 31 bytes", std::nullopt, bytes(31), true, KeyUpdate::ignore},
        {"own node, 33 bytes", std::nullopt, bytes(33), true, KeyUpdate::ignore},
        {"other node, nothing stored, short key", std::nullopt, bytes(5), false, KeyUpdate::store},
        {"other node, empty stored key", QByteArray(), bytes(32), false, KeyUpdate::store},
        {"other node, same bytes", bytes(32), bytes(32), false, KeyUpdate::match},
        {"other node, one byte differs", bytes(32), oneByteOff, false, KeyUpdate::mismatch},
        {"other node, longer key with the same start", bytes(32), bytes(33), false, KeyUpdate::mismatch},
    };
    // EXPECT lets later rows run after a failure.
    for (const KeyCase& c : cases)
        EXPECT_EQ(keyUpdate(c.stored, c.announced, c.own), c.expected) << c.name;
}

TEST(KeyUpdate, TextForm) {
    EXPECT_EQ(keyUpdateText(KeyUpdate::store), QStringLiteral("KeyUpdate.store"));
    EXPECT_EQ(keyUpdateText(KeyUpdate::match), QStringLiteral("KeyUpdate.match"));
    EXPECT_EQ(keyUpdateText(KeyUpdate::mismatch), QStringLiteral("KeyUpdate.mismatch"));
    EXPECT_EQ(keyUpdateText(KeyUpdate::ignore), QStringLiteral("KeyUpdate.ignore"));
}

}  // namespace
