// A transaction held open across several pieces of work (grouped writes under one commit).
#include "store/sql/sql_connection.h"
#include "store/sql/sql_error.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class HeldTransactionTest : public TempDirTest {
protected:
    void SetUp() override {
        writer = std::make_unique<SqlConnection>(path("held.sqlite"));
        writer->exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)"));
    }

    // What another connection sees: the committed rows only.
    QString committed() {
        SqlConnection reader(path("held.sqlite"));
        return reader.queryValue(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM t ORDER BY id)")).toString();
    }

    void insert(int id) {
        writer->transaction([id](SqlConnection& c) { c.exec(QStringLiteral("INSERT INTO t (id) VALUES (?)"), {id}); });
    }

    std::unique_ptr<SqlConnection> writer;
};

}  // namespace

TEST_F(HeldTransactionTest, WritesOfSeveralTransactionsReachTheFileWithOneCommit) {
    writer->beginHeld();
    EXPECT_TRUE(writer->holdsTransaction());
    EXPECT_TRUE(writer->inTransaction());
    insert(1);
    // A failing transaction inside loses only its own writes.
    EXPECT_THROW(writer->transaction([](SqlConnection& c) {
        c.exec(QStringLiteral("INSERT INTO t (id) VALUES (2)"));
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    insert(3);
    EXPECT_EQ(committed(), QString());
    EXPECT_EQ(writer->queryValue(QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);

    writer->commitHeld();
    EXPECT_FALSE(writer->holdsTransaction());
    EXPECT_FALSE(writer->inTransaction());
    EXPECT_EQ(committed(), QStringLiteral("1,3"));

    // Afterwards transactions commit on their own again; a second commit does nothing.
    insert(4);
    EXPECT_EQ(committed(), QStringLiteral("1,3,4"));
    EXPECT_NO_THROW(writer->commitHeld());
}

TEST_F(HeldTransactionTest, IsRefusedInsideAnotherTransactionAndCannotEndOneFromInside) {
    writer->transaction([](SqlConnection& c) { EXPECT_THROW(c.beginHeld(), SqlError); });
    EXPECT_FALSE(writer->holdsTransaction());

    writer->beginHeld();
    EXPECT_THROW(writer->beginHeld(), SqlError);
    writer->transaction([](SqlConnection& c) {
        c.exec(QStringLiteral("INSERT INTO t (id) VALUES (1)"));
        EXPECT_THROW(c.commitHeld(), SqlError);
    });
    EXPECT_TRUE(writer->holdsTransaction());
    writer->commitHeld();
    EXPECT_EQ(committed(), QStringLiteral("1"));
}

TEST_F(HeldTransactionTest, ATransactionThatSqliteEndedIsReportedAndTheConnectionRecovers) {
    writer->beginHeld();
    insert(1);
    // What SQLite does by itself after errors such as a full disk.
    writer->exec(QStringLiteral("ROLLBACK"));
    // Later work is committed on its own meanwhile.
    insert(2);
    EXPECT_EQ(committed(), QStringLiteral("2"));
    EXPECT_THROW(writer->commitHeld(), SqlError);
    EXPECT_FALSE(writer->inTransaction());
    insert(3);
    EXPECT_EQ(committed(), QStringLiteral("2,3"));
    writer->beginHeld();
    insert(4);
    writer->commitHeld();
    EXPECT_EQ(committed(), QStringLiteral("2,3,4"));
}
