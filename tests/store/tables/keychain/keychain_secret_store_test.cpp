// Runs under run_with_keyring.sh: a private session bus with an unlocked gnome-keyring.
#include "store/tables/keychain_secret_store.h"
#include "store/sql/wait_for.h"
#include "store/tables/private_key_vault.h"

#include <gtest/gtest.h>
#include <QUuid>

namespace {

QString uniqueKey() { return QStringLiteral("test.") + QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace

TEST(KeychainSecretStore, WritesReadsAndRemovesBinaryEntries) {
    KeychainSecretStore store(QStringLiteral("Tarvolt Mesh tests"));
    const QString key = uniqueKey();
    const QByteArray value("\x00\x01\xfe\xff key", 8);

    EXPECT_EQ(awaitResult(store.read(key)), std::nullopt);
    awaitResult(store.write(key, value));
    EXPECT_EQ(awaitResult(store.read(key)), std::optional<QByteArray>(value));
    awaitResult(store.write(key, "second"));
    EXPECT_EQ(awaitResult(store.read(key)), std::optional<QByteArray>("second"));
    awaitResult(store.remove(key));
    EXPECT_EQ(awaitResult(store.read(key)), std::nullopt);
    EXPECT_NO_THROW(awaitResult(store.remove(key)));
}

// A key kept by one vault is found by a fresh one (a later run) through the secure store.
TEST(KeychainSecretStore, VaultKeysOutliveTheRun) {
    auto store = std::make_shared<KeychainSecretStore>(QStringLiteral("Tarvolt Mesh tests"));
    const QString entry = PrivateKeyVault::entryFor(uniqueKey());
    const QByteArray key(32, '\x5a');
    QStringList journal;
    auto keepJournal = [&](const QString& line) { journal.append(line); };
    {
        PrivateKeyVault vault;
        vault.setStore(store);
        vault.setJournal(keepJournal);
        vault.keep(entry, key);
    }
    // The secure store carries out its jobs in order: the write above comes before this read.
    PrivateKeyVault later;
    later.setStore(store);
    later.setJournal(keepJournal);
    std::optional<std::optional<QByteArray>> seen;
    later.withKey(entry, [&](const std::optional<QByteArray>& k) { seen = k; });
    ASSERT_TRUE(waitFor([&] { return seen.has_value(); }));
    EXPECT_EQ(*seen, std::optional<QByteArray>(key));
    EXPECT_TRUE(journal.isEmpty()) << journal.join("\n").toStdString();
    awaitResult(store->remove(entry));
}
