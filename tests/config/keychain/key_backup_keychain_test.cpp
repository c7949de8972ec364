// Runs under run_with_keyring.sh: key backups in a real Secret Service (a private session bus
// with an unlocked gnome-keyring).
#include "config/key_backup_store.h"
#include "store/sql/wait_for.h"
#include "store/tables/keychain_secret_store.h"

#include <gtest/gtest.h>
#include <QThread>

namespace {

const QString privateText = QString::fromLatin1(
    QByteArray::fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a").toBase64());

TEST(KeyBackupKeychain, WriteListNewestFirstAndDelete) {
    auto secrets = std::make_shared<KeychainSecretStore>(QStringLiteral("Tarvolt Mesh key backup tests"));
    KeyBackupStore store(secrets);
    EXPECT_TRUE(awaitResult(store.all()).isEmpty());

    const std::optional<KeyBackup> first = awaitResult(store.save(171, privateText, QStringLiteral("Первая")));
    ASSERT_TRUE(first);
    // Backup times are milliseconds; make sure the second one is later.
    QThread::msleep(5);
    const std::optional<KeyBackup> second = awaitResult(store.save(0xA1B2C3D4, privateText));
    ASSERT_TRUE(second);

    QList<KeyBackup> listed = awaitResult(store.all());
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0], *second);
    EXPECT_EQ(listed[1], *first);
    EXPECT_EQ(listed[1].name, std::optional<QString>(QStringLiteral("Первая")));

    // The entry holds the backup's JSON; a fresh store (a later run) finds both.
    EXPECT_EQ(awaitResult(secrets->read(KeyBackupStore::keyOf(171))),
              std::optional<QByteArray>(first->toJson().toJson()));
    KeyBackupStore later(std::make_shared<KeychainSecretStore>(QStringLiteral("Tarvolt Mesh key backup tests")));
    EXPECT_EQ(awaitResult(later.all()).size(), 2);

    awaitResult(store.remove(171));
    listed = awaitResult(store.all());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].num, 0xA1B2C3D4u);
    EXPECT_EQ(awaitResult(secrets->read(KeyBackupStore::keyOf(171))), std::nullopt);
    awaitResult(store.remove(0xA1B2C3D4));
    EXPECT_TRUE(awaitResult(store.all()).isEmpty());
}

}  // namespace
