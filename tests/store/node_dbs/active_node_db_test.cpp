/*
 * Exercises the choice and switching of the active node database, with real files in the fixture's
 * folder. A stored list of node numbers drives it: preparing takes the number at the front, and
 * switching moves a number there, opens its database and announces it. The replaced handle stays
 * open for a delay, and numbers beyond the fifth lose their files and key. The tests observe this
 * through the stored list, the recorded journal lines and the recorded change signals.
 */
#include "store/node_dbs/active_node_db.h"
#include "node_dbs_fixture.h"
#include "store/tables/setting_keys.h"

#include <gtest/gtest.h>

namespace {

// Records what the object under test reports. Its callbacks capture this fixture and it is built
// on the app database, so it has to be destroyed before the base fixture is torn down.
class ActiveNodeDbTest : public NodeDbsFixture {
protected:
    void SetUp() override {
        NodeDbsFixture::SetUp();
        // Far longer than any test: a replaced handle stays open until a test asks otherwise.
        make(std::chrono::minutes(10));
    }

    // A new ActiveNodeDb whose replaced handles close `closeDelay` after they were replaced.
    void make(std::chrono::milliseconds closeDelay) {
        // SetUp has already made one, so a test calling this again with another delay first
        // destroys the earlier object. The recorded journal and changes are not cleared.
        active.reset();
        ActiveNodeDb::Options options;
        options.closeDelay = closeDelay;
        options.open = [](const QString& path, AppDatabase* appDb) {
            return std::make_unique<AppDatabase>(std::make_unique<Database>(fastOptions(path)), appDb);
        };
        // Both kinds of line go into one list with a prefix, so a test can check their order
        // relative to each other.
        options.journalApp = [this](const QString& line) { journal.append("app " + line); };
        options.journalError = [this](const QString& line) { journal.append("error " + line); };
        active = std::make_unique<ActiveNodeDb>(dir, *app, options);
        QObject::connect(active.get(), &ActiveNodeDb::activeChanged, active.get(),
                         [this](quint32 nodeNum) { changes.append(nodeNum); });
    }
    void TearDown() override {
        active.reset();
        NodeDbsFixture::TearDown();
    }

    QString list() { return setting(SettingKeys::dbNodes).value_or("<none>"); }

    std::unique_ptr<ActiveNodeDb> active;
    QStringList journal;
    QList<quint32> changes;
};

}  // namespace

TEST_F(ActiveNodeDbTest, PrepareTakesTheFirstListedNumber) {
    setSetting(SettingKeys::dbNodes, "[7,3]");
    EXPECT_EQ(awaitResult(active->prepare()), 7u);
    EXPECT_EQ(active->number(), 7u);
    EXPECT_EQ(changes, QList<quint32>({7}));
    EXPECT_EQ(active->database().path(), dir + "/node_7.sqlite");
    EXPECT_TRUE(journal.isEmpty());
}

TEST_F(ActiveNodeDbTest, PrepareOnAFreshInstallation) {
    EXPECT_EQ(awaitResult(active->prepare()), 0u);
    EXPECT_EQ(list(), QStringLiteral("[0]"));
    // The number in use is 0 before and after, so no change is announced, although the list is
    // written.
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(active->database().path(), dir + "/node_0.sqlite");
}

TEST_F(ActiveNodeDbTest, PrepareJournalsAFailureAndUsesNodeZero) {
    awaitResult(app->run([](SqlConnection& c) {
        // No list is stored here, and -5 does not fit an unsigned node number. The outcome must be
        // node 0 with a single error line.
        c.exec("INSERT INTO my_node (id, my_node_num) VALUES (0, -5)");
        c.exec("INSERT INTO nodes (num) VALUES (7)");
    }));
    EXPECT_EQ(awaitResult(active->prepare()), 0u);
    EXPECT_EQ(active->number(), 0u);
    ASSERT_EQ(journal.size(), 1);
    EXPECT_TRUE(journal.first().startsWith("error Базы нод: ")) << journal.first().toStdString();
}

TEST_F(ActiveNodeDbTest, SwitchMovesTheNumberToTheFrontAndKeepsTheOldHandleOpenMeanwhile) {
    setSetting(SettingKeys::dbNodes, "[0]");
    // This reference is used again after the switch, which works only because the ten-minute delay
    // keeps the replaced handle alive.
    AppDatabase& first = active->database();
    awaitResult(first.run([](SqlConnection& c) { c.exec("INSERT INTO nodes (num) VALUES (1)"); }));

    // 0x2a is 42: the list and the file name use the decimal form, the journal eight hexadecimal
    // digits.
    awaitResult(active->switchTo(0x2a));
    EXPECT_EQ(list(), QStringLiteral("[42,0]"));
    EXPECT_EQ(active->number(), 42u);
    EXPECT_EQ(changes, QList<quint32>({42}));
    EXPECT_EQ(journal, QStringList({"app База ноды !0000002a"}));
    EXPECT_EQ(active->database().path(), dir + "/node_42.sqlite");

    // Until its delay has passed, the replaced handle still serves work started on it.
    EXPECT_EQ(active->closingCount(), 1);
    EXPECT_EQ(
        awaitResult(first.run([](SqlConnection& c) { return c.queryValue("SELECT COUNT(*) FROM nodes").toInt(); })), 1);

    // The same number again: stored, nothing journalled, nothing replaced.
    awaitResult(active->switchTo(42));
    EXPECT_EQ(journal.size(), 1);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(active->closingCount(), 1);
}

TEST_F(ActiveNodeDbTest, AReplacedHandleClosesAfterItsDelayOnceTheWorkQueuedOnItIsDone) {
    make(std::chrono::milliseconds(1));
    setSetting(SettingKeys::dbNodes, "[0]");
    // Once the switch has been made this handle may close at any moment, so afterwards the test
    // touches only the future, not the reference.
    AppDatabase& first = active->database();
    // Work queued on the handle before the switch, finished after it.
    const QFuture<int> queued = first.run([](SqlConnection& c) {
        c.exec("INSERT INTO nodes (num) VALUES (1)");
        return c.queryValue("SELECT COUNT(*) FROM nodes").toInt();
    });

    awaitResult(active->switchTo(0x2a));
    EXPECT_EQ(awaitResult(queued), 1);
    EXPECT_TRUE(waitFor([&] { return active->closingCount() == 0; }));
    // Closing the old handle must leave the new one active.
    EXPECT_EQ(active->number(), 42u);
    EXPECT_EQ(active->database().path(), dir + "/node_42.sqlite");
}

TEST_F(ActiveNodeDbTest, SwitchKeepsFiveDatabasesAndDeletesTheDropped) {
    for (quint32 nodeNum : {1u, 2u, 3u, 4u, 5u, 7u}) {
        writeFile(nodePath(nodeNum), "db");
        writeFile(nodePath(nodeNum) + "-wal", "wal");
    }
    awaitResult(secrets->write(PrivateKeyVault::entryFor("node_7"), "secret"));
    awaitResult(secrets->write(PrivateKeyVault::entryFor("node_5"), "secret"));
    // The files of 5 cannot all be deleted: a folder stands where its -shm file would be.
    ASSERT_TRUE(QDir(dir).mkpath("node_5.sqlite-shm/inner"));
    setSetting(SettingKeys::dbNodes, "[1,2,3,4,5,7]");

    // Six numbers are listed and 6 is new, which makes seven. The front five, 6, 1, 2, 3 and 4,
    // stay; 5 and 7 are dropped in that order, so the failure at 5 comes before the deletion of 7.
    awaitResult(active->switchTo(6));
    EXPECT_EQ(list(), QStringLiteral("[6,1,2,3,4]"));
    ASSERT_EQ(journal.size(), 3);
    EXPECT_EQ(journal.at(0), QStringLiteral("app База ноды !00000006"));
    EXPECT_TRUE(journal.at(1).startsWith("error Удаление базы 5: ")) << journal.at(1).toStdString();
    // Each database that was deleted is named in the journal, not only the failures.
    EXPECT_EQ(journal.at(2),
              QStringLiteral("app Удалена база ноды !00000007 (node_7.sqlite): хранится не больше пяти баз"));
    // The next number was still deleted, with its key.
    EXPECT_FALSE(QFile::exists(nodePath(7)));
    EXPECT_FALSE(QFile::exists(nodePath(7) + "-wal"));
    EXPECT_TRUE(QFile::exists(nodePath(4)));
    // The key may go after the switch has finished, so its removal is waited for, not read once.
    EXPECT_TRUE(waitFor([&] { return !secrets->entries().contains(PrivateKeyVault::entryFor("node_7")); }));
    EXPECT_TRUE(secrets->entries().contains(PrivateKeyVault::entryFor("node_5")));
}

TEST_F(ActiveNodeDbTest, QuickSwitchesFollowEachOtherAndLoseNoEntry) {
    setSetting(SettingKeys::dbNodes, "[1]");
    // The three calls are made without waiting in between. Run in order they turn [1] into [2,1],
    // then [3,2,1], then [2,3,1]; if two of them started from the same stored list, one would
    // overwrite the other's entry.
    const QFuture<void> first = active->switchTo(2);
    const QFuture<void> second = active->switchTo(3);
    const QFuture<void> third = active->switchTo(2);
    awaitResult(third);
    // Only the third future was awaited; the earlier two being finished shows that the switches
    // run one after another.
    EXPECT_TRUE(first.isFinished());
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(list(), QStringLiteral("[2,3,1]"));
    EXPECT_EQ(active->number(), 2u);
    // Each switch is announced, including the return to 2; the steps are not merged into the final
    // number.
    EXPECT_EQ(changes, (QList<quint32>{2, 3, 2}));
}
