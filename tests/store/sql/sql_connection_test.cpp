#include "store/sql/sql_connection.h"
#include "store/sql/sql_error.h"
#include "store/sql/sql_quote.h"
#include "store/sql/sql_utf8_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QPoint>

#include <sqlite3.h>

#include <limits>
#include <stdexcept>

namespace {

class SqlConnectionTest : public TempDirTest {
protected:
    SqlConnection db{QStringLiteral(":memory:")};

    void SetUp() override {
        db.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v)"));
        db.takeTouchedTables();
    }

    QVariant roundTrip(const QVariant& value) {
        db.exec(QStringLiteral("DELETE FROM t"));
        db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (1, ?)"), {value});
        return db.queryValue(QStringLiteral("SELECT v FROM t WHERE id = 1"));
    }
    QString storageClass() { return db.queryValue(QStringLiteral("SELECT typeof(v) FROM t WHERE id = 1")).toString(); }
};

}  // namespace

// Received bytes bound as UTF-8 store the very text their QString stores (value, type and bytes);
// bytes whose reading into a QString could change them are not taken.
TEST_F(SqlConnectionTest, Utf8TextStoresWhatItsQStringStores) {
    for (const std::string& bytes : {std::string(), std::string("plain ascii"), std::string("Сообщение: как слышно?"),
                                     std::string("emoji \xF0\x9F\x93\xA1 and \xE2\x82\xAC"),
                                     std::string("nul\0inside", 11), std::string("\xF4\x8F\xBF\xBD last plane")}) {
        const std::optional<SqlUtf8Text> text = SqlUtf8Text::of(bytes);
        ASSERT_TRUE(text.has_value()) << bytes;
        const QString viaQString = QString::fromStdString(bytes);
        EXPECT_EQ(roundTrip(QVariant::fromValue(*text)), roundTrip(viaQString)) << bytes;
        EXPECT_EQ(storageClass(), QStringLiteral("text")) << bytes;
        const QVariant same = db.queryValue(QStringLiteral("SELECT CAST(?1 AS BLOB) = CAST(?2 AS BLOB)"),
                                            {QVariant::fromValue(*text), viaQString});
        EXPECT_EQ(same.toInt(), 1) << bytes;
    }
    for (const std::string& bytes :
         {std::string("\xC0\xAF overlong"), std::string("\xED\xA0\x80 surrogate"), std::string("cut \xE2\x82"),
          std::string("\xF4\x90\x80\x80 beyond"), std::string("\xEF\xBB\xBF byte order mark"),
          std::string("\xEF\xBF\xBE non-character"), std::string("\xEF\xB7\x90 non-character"),
          std::string("lone \x80 continuation"), std::string("\xFF")})
        EXPECT_FALSE(SqlUtf8Text::of(bytes).has_value()) << bytes;
}

TEST_F(SqlConnectionTest, BindsAndReadsEveryValueKind) {
    struct Case {
        QVariant in;
        const char* storage;
        QVariant out;
    };
    const QByteArray bytes("\x00\x01\xff", 3);
    const QDateTime time(QDate(2024, 5, 1), QTime(14, 3, 7, 250), Qt::OffsetFromUTC, 3 * 3600);
    const Case cases[] = {
        {QVariant(), "null", QVariant()},
        {QVariant(true), "integer", QVariant(qlonglong(1))},
        {QVariant(false), "integer", QVariant(qlonglong(0))},
        {QVariant(quint32(4294967295u)), "integer", QVariant(qlonglong(4294967295LL))},
        {QVariant(qlonglong(-9007199254740993LL)), "integer", QVariant(qlonglong(-9007199254740993LL))},
        {QVariant(qlonglong(std::numeric_limits<qint64>::max())), "integer",
         QVariant(qlonglong(std::numeric_limits<qint64>::max()))},
        {QVariant(2.5), "real", QVariant(2.5)},
        {QVariant(QStringLiteral("Привет 👋")), "text", QVariant(QStringLiteral("Привет 👋"))},
        {QVariant(QString()), "text", QVariant(QString(QLatin1String("")))},
        {QVariant(bytes), "blob", QVariant(bytes)},
        {QVariant(QByteArray()), "blob", QVariant(QByteArray(""))},
        {QVariant(time), "text", QVariant(QStringLiteral("2024-05-01T14:03:07.250 +03:00"))},
    };
    for (const Case& c : cases) {
        const QVariant out = roundTrip(c.in);
        EXPECT_EQ(storageClass(), QLatin1String(c.storage)) << c.in.typeName();
        EXPECT_EQ(out.isValid(), c.out.isValid()) << c.in.typeName();
        EXPECT_EQ(out, c.out) << c.in.typeName();
        if (c.out.isValid()) {
            EXPECT_EQ(out.metaType(), c.out.metaType()) << c.in.typeName();
        }
    }
    // Zero bytes read back as an empty byte array, not as a null one.
    EXPECT_FALSE(roundTrip(QVariant(QByteArray())).toByteArray().isNull());
}

TEST_F(SqlConnectionTest, RefusesValuesItCannotStore) {
    EXPECT_THROW(roundTrip(QVariant(QPoint(1, 2))), SqlError);
    EXPECT_THROW(roundTrip(QVariant(qulonglong(std::numeric_limits<qulonglong>::max()))), SqlError);
    EXPECT_THROW(roundTrip(QVariant(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::OffsetFromUTC, 30))), SqlError);
}

TEST_F(SqlConnectionTest, RowsAreReadByNameAndUnknownNamesFail) {
    db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (7, NULL)"));
    const auto row = db.queryOne(QStringLiteral("SELECT v AS value, id FROM t"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->columns(), QStringList({QStringLiteral("value"), QStringLiteral("id")}));
    EXPECT_EQ(row->value(u"id").toLongLong(), 7);
    EXPECT_TRUE(row->isNull(u"value"));
    EXPECT_FALSE(row->contains(u"v"));
    EXPECT_THROW(row->value(u"v"), SqlError);
    EXPECT_FALSE(db.queryOne(QStringLiteral("SELECT * FROM t WHERE id = 8")).has_value());
}

// Rows of every storage class one after another, a NULL after a text and a text after a NULL:
// rows handed over one at a time carry exactly their own values, rows kept by the reader stay as
// they were read while later rows arrive, and a list of rows holds each row, not the last one
// many times.
TEST_F(SqlConnectionTest, RowsReadOneAtATimeAreTheRowsOfTheResult) {
    const QVariantList values = {QStringLiteral("первый"),   QVariant(), qlonglong(-3), 2.5, QByteArray("\x00\x01", 2),
                                 QStringLiteral("последний")};
    for (qsizetype i = 0; i < values.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (?, ?)"), {qlonglong(i + 1), values.at(i)});
    struct Case {
        const char* sql;
        QVariantList params;
        QList<qsizetype> expected;  // positions in `values`
    };
    const Case cases[] = {
        {"SELECT id, v FROM t ORDER BY id", {}, {0, 1, 2, 3, 4, 5}},
        {"SELECT id, v FROM t ORDER BY id DESC", {}, {5, 4, 3, 2, 1, 0}},
        {"SELECT id, v FROM t WHERE id = ?", {qlonglong(2)}, {1}},
        {"SELECT id, v FROM t WHERE id > ?", {qlonglong(100)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromLatin1(c.sql);
        QList<SqlRow> kept;
        db.forEachRow(sql, c.params, [&](const SqlRow& row) { kept.append(row); });
        const QList<SqlRow> listed = db.query(sql, c.params);
        ASSERT_EQ(kept.size(), c.expected.size());
        ASSERT_EQ(listed.size(), c.expected.size());
        for (qsizetype i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            const QVariant& value = values.at(c.expected.at(i));
            for (const SqlRow& row : {kept.at(i), listed.at(i)}) {
                EXPECT_EQ(row.columns(), QStringList({QStringLiteral("id"), QStringLiteral("v")}));
                EXPECT_EQ(row.value(u"id").toLongLong(), c.expected.at(i) + 1);
                EXPECT_EQ(row.isNull(u"v"), !value.isValid());
                if (value.isValid()) {
                    EXPECT_EQ(row.value(u"v"), value);
                }
            }
        }
    }
}

TEST_F(SqlConnectionTest, AReaderThatFailsOnARowStopsTheStatementAndTheConnectionGoesOn) {
    for (int i = 1; i <= 3; ++i) db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (?, ?)"), {i, i * 10});
    int seen = 0;
    EXPECT_THROW(db.forEachRow(QStringLiteral("SELECT v FROM t ORDER BY id"), {},
                               [&](const SqlRow&) {
                                   if (++seen == 2) throw SqlError(QStringLiteral("не тот ряд"));
                               }),
                 SqlError);
    EXPECT_EQ(seen, 2);
    // The statement was reset: it runs again from its first row, and writes go on.
    QList<qlonglong> read;
    db.forEachRow(QStringLiteral("SELECT v FROM t ORDER BY id"), {},
                  [&](const SqlRow& row) { read.append(row.value(u"v").toLongLong()); });
    EXPECT_EQ(read, QList<qlonglong>({10, 20, 30}));
    EXPECT_NO_THROW(db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (4, 40)")));
    // A statement SQLite refuses fails before any row.
    EXPECT_THROW(db.forEachRow(QStringLiteral("SELECT nothing FROM t"), {}, [&](const SqlRow&) { ++seen; }), SqlError);
    EXPECT_EQ(seen, 2);
}

TEST_F(SqlConnectionTest, OneStatementPerCallWithExactlyTheBoundValues) {
    // A second statement is never run, even when the first is fine.
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (1, 1); DROP TABLE t")), SqlError);
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 't'")).toInt(), 1);
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
    // A trailing semicolon or comment is not a second statement.
    EXPECT_NO_THROW(db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (1, 1); -- done")));
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (?, ?)"), {2}), SqlError);
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (?)"), {2, 3}), SqlError);
    EXPECT_THROW(db.exec(QStringLiteral("   ")), SqlError);
    // A value with SQL in it stays a value.
    const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
    db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (3, ?)"), {hostile});
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT v FROM t WHERE id = 3")).toString(), hostile);
}

TEST_F(SqlConnectionTest, ErrorsCarrySqliteCodesAndTheStatementStaysUsable) {
    db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (1, 1)"));
    try {
        db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (?, ?)"), {1, 2});
        FAIL() << "duplicate key accepted";
    } catch (const SqlError& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_CONSTRAINT);
        EXPECT_TRUE(e.message().contains(QLatin1String("UNIQUE"))) << e.what();
    }
    // The cached statement was reset after the failure and works again.
    db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (?, ?)"), {2, 2});
    EXPECT_EQ(db.changes(), 1);
    EXPECT_EQ(db.lastInsertId(), 2);
    EXPECT_THROW(db.query(QStringLiteral("SELECT nope FROM t")), SqlError);
}

TEST_F(SqlConnectionTest, TransactionCommitsOrRollsBackAndNestsAsSavepoints) {
    db.transaction([](SqlConnection& c) { c.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (1, 'a')")); });
    EXPECT_THROW(db.transaction([](SqlConnection& c) {
        c.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (2, 'b')"));
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT group_concat(id) FROM t")).toString(), QStringLiteral("1"));

    const int outer = db.transaction([](SqlConnection& c) {
        c.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (3, 'c')"));
        try {
            c.transaction([](SqlConnection& inner) {
                inner.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (4, 'd')"));
                inner.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (3, 'duplicate')"));
            });
        } catch (const SqlError&) {
        }
        return 42;
    });
    EXPECT_EQ(outer, 42);
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM t ORDER BY id)")).toString(),
              QStringLiteral("1,3"));
}

TEST_F(SqlConnectionTest, RecordsTouchedTablesIncludingDeleteWithoutWhere) {
    db.exec(QStringLiteral("CREATE TABLE other (x)"));
    db.takeTouchedTables();
    db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (1, 1)"));
    db.exec(QStringLiteral("INSERT INTO other (x) VALUES (1)"));
    EXPECT_EQ(db.takeTouchedTables(), QSet<QString>({QStringLiteral("t"), QStringLiteral("other")}));
    // SQLite's update hook is silent for a DELETE without WHERE; it still counts.
    db.exec(QStringLiteral("DELETE FROM other"));
    EXPECT_EQ(db.takeTouchedTables(), QSet<QString>({QStringLiteral("other")}));
    // Reads and writes that change nothing touch nothing.
    db.query(QStringLiteral("SELECT * FROM t"));
    db.exec(QStringLiteral("UPDATE t SET v = 2 WHERE id = 99"));
    EXPECT_TRUE(db.takeTouchedTables().isEmpty());
    db.notifyTablesChanged({QStringLiteral("other")});
    EXPECT_EQ(db.takeTouchedTables(), QSet<QString>({QStringLiteral("other")}));
}

TEST_F(SqlConnectionTest, ReadTrackingNamesTheTablesAStatementReads) {
    db.exec(QStringLiteral("CREATE TABLE other (x)"));
    db.beginReadTracking();
    db.query(QStringLiteral("SELECT count(*) FROM t JOIN other ON other.x = t.id"));
    EXPECT_EQ(db.endReadTracking(), QSet<QString>({QStringLiteral("t"), QStringLiteral("other")}));
    // The record comes from the cached statement as well.
    db.beginReadTracking();
    db.query(QStringLiteral("SELECT count(*) FROM t JOIN other ON other.x = t.id"));
    EXPECT_EQ(db.endReadTracking().size(), 2);
}

TEST_F(SqlConnectionTest, SchemaChangesRefreshCachedStatements) {
    db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (1, 1)"));
    EXPECT_EQ(db.queryOne(QStringLiteral("SELECT * FROM t"))->columns().size(), 2);
    db.exec(QStringLiteral("ALTER TABLE t ADD COLUMN w INTEGER NULL"));
    const auto row = db.queryOne(QStringLiteral("SELECT * FROM t"));
    EXPECT_EQ(row->columns(), QStringList({QStringLiteral("id"), QStringLiteral("v"), QStringLiteral("w")}));
    EXPECT_TRUE(row->isNull(u"w"));
}

// A noted state stays while only reads and writes that change no row run; a changed row, a schema
// change, a rolled-back savepoint or transaction, and a commit by another connection each end it.
TEST_F(SqlConnectionTest, ANotedStateLastsUntilARowOrTheSchemaChangesSomethingRollsBackOrAnotherConnectionCommits) {
    const QString file = path(QStringLiteral("state.sqlite"));
    SqlConnection c(file);
    c.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v)"));
    c.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (1, 1)"));
    const QByteArray key("filled");
    EXPECT_FALSE(c.unchangedSince(key));  // never noted

    c.noteState(key);
    c.query(QStringLiteral("SELECT * FROM t"));
    c.exec(QStringLiteral("UPDATE t SET v = 2 WHERE id = 99"));
    c.transaction([](SqlConnection& inner) { inner.query(QStringLiteral("SELECT * FROM t")); });
    EXPECT_TRUE(c.unchangedSince(key));
    EXPECT_FALSE(c.unchangedSince("other"));

    c.exec(QStringLiteral("UPDATE t SET v = 3 WHERE id = 1"));
    EXPECT_FALSE(c.unchangedSince(key));
    c.noteState(key);
    c.exec(QStringLiteral("ALTER TABLE t ADD COLUMN w INTEGER NULL"));
    EXPECT_FALSE(c.unchangedSince(key));

    // A savepoint rolled back inside a transaction that goes on.
    c.transaction([&](SqlConnection& outer) {
        outer.noteState(key);
        EXPECT_THROW(outer.transaction([](SqlConnection& inner) {
            inner.query(QStringLiteral("SELECT * FROM t"));
            throw std::runtime_error("stop");
        }),
                     std::runtime_error);
        EXPECT_FALSE(outer.unchangedSince(key));
    });

    // A whole transaction rolled back, by the connection's transaction or by a statement.
    c.noteState(key);
    EXPECT_THROW(c.transaction([](SqlConnection&) { throw std::runtime_error("stop"); }), std::runtime_error);
    EXPECT_FALSE(c.unchangedSince(key));
    c.noteState(key);
    c.exec(QStringLiteral("BEGIN"));
    c.exec(QStringLiteral("ROLLBACK"));
    EXPECT_FALSE(c.unchangedSince(key));

    // Another connection's commit to the same file.
    c.noteState(key);
    {
        SqlConnection other(file);
        other.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (2, 2)"));
    }
    EXPECT_FALSE(c.unchangedSince(key));
    c.noteState(key);
    EXPECT_TRUE(c.unchangedSince(key));
}

TEST_F(SqlConnectionTest, UserVersionReadsAndWrites) {
    EXPECT_EQ(db.userVersion(), 0);
    db.setUserVersion(13);
    EXPECT_EQ(db.userVersion(), 13);
}

TEST_F(SqlConnectionTest, VacuumIntoReplacesAFileLeftByACrash) {
    db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (1, 'kept')"));
    const QString target = path(QStringLiteral("copy.sqlite"));
    for (const char* suffix : {"", "-journal"}) {
        QFile stale(target + QLatin1String(suffix));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("left over from a crash");
    }
    db.vacuumInto(target);
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("-journal")));
    SqlConnection copy(target);
    EXPECT_EQ(copy.queryValue(QStringLiteral("SELECT v FROM t")).toString(), QStringLiteral("kept"));
}

TEST_F(SqlConnectionTest, OpeningFailsForFilesThatAreNoDatabase) {
    const QString file = path(QStringLiteral("text.sqlite"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_THROW(SqlConnection{file}, SqlError);
    EXPECT_THROW(SqlConnection{path(QStringLiteral("missing-folder/db.sqlite"))}, SqlError);
    EXPECT_THROW(SqlConnection{QString()}, SqlError);
}

TEST(SqlQuote, DoublesQuotesInsideNamesAndTexts) {
    EXPECT_EQ(sqlquote::identifier(u"index"), QStringLiteral("\"index\""));
    EXPECT_EQ(sqlquote::identifier(u"a\"b"), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(sqlquote::text(u"it's"), QStringLiteral("'it''s'"));
    EXPECT_EQ(sqlquote::text(u""), QStringLiteral("''"));
    // A quoted hostile name is one identifier.
    SqlConnection db(QStringLiteral(":memory:"));
    const QString name = QStringLiteral("x\"; DROP TABLE y; --");
    db.exec(QStringLiteral("CREATE TABLE y (a)"));
    db.exec(QStringLiteral("CREATE TABLE ") + sqlquote::identifier(name) + QStringLiteral(" (a)"));
    EXPECT_EQ(
        db.queryValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN (?, 'y')"), {name}).toInt(), 2);
}

// Each follower of a table's written rows gets the rowids of the rows inserted, updated or
// deleted in that table of the main database alone, its own set, until it lets the set go.
TEST_F(SqlConnectionTest, NotesTheRowsWrittenToAFollowedTable) {
    db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (1, 1), (2, 2), (3, 3)"));
    db.exec(QStringLiteral("CREATE TABLE other (x)"));
    db.exec(QStringLiteral("ATTACH DATABASE ':memory:' AS aux"));
    db.exec(QStringLiteral("CREATE TABLE aux.t (id INTEGER PRIMARY KEY, v)"));
    std::shared_ptr<QSet<qint64>> first = db.followWrittenRows(QStringLiteral("t"));
    std::shared_ptr<QSet<qint64>> second = db.followWrittenRows(QStringLiteral("t"));
    db.exec(QStringLiteral("UPDATE t SET v = 9 WHERE id = 2"));
    db.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (7, 7)"));
    db.exec(QStringLiteral("DELETE FROM t WHERE id = 3"));
    db.exec(QStringLiteral("INSERT OR REPLACE INTO t (id, v) VALUES (1, 5)"));
    db.exec(QStringLiteral("INSERT INTO other (x) VALUES (40)"));
    db.exec(QStringLiteral("INSERT INTO aux.t (id, v) VALUES (50, 1)"));
    db.exec(QStringLiteral("UPDATE t SET v = 9 WHERE id = 99"));
    EXPECT_EQ(*first, (QSet<qint64>{1, 2, 3, 7}));
    EXPECT_EQ(*second, *first);

    first->clear();
    db.transaction([](SqlConnection& c) { c.exec(QStringLiteral("UPDATE t SET v = 0 WHERE id = 7")); });
    EXPECT_EQ(*first, QSet<qint64>{7});
    EXPECT_EQ(*second, (QSet<qint64>{1, 2, 3, 7}));

    // A set let go is no longer filled; one asked for later starts empty.
    std::weak_ptr<QSet<qint64>> gone = second;
    second.reset();
    db.exec(QStringLiteral("UPDATE t SET v = 1 WHERE id = 2"));
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(db.followWrittenRows(QStringLiteral("t"))->isEmpty());
    EXPECT_EQ(*first, (QSet<qint64>{2, 7}));

    // A set is known to the connection that fills it alone: a reader that finds itself on another
    // connection (one opened anew, perhaps where the old one lay) cannot trust it.
    EXPECT_TRUE(db.followsWrittenRows(first));
    EXPECT_FALSE(db.followsWrittenRows(gone.lock()));
    SqlConnection another(QStringLiteral(":memory:"));
    EXPECT_FALSE(another.followsWrittenRows(first));
}

// The user is told a failure of the database in a sentence of its own, chosen by SQLite's result
// code, wherever it is shown; the journal keeps SQLite's words. Failures of the program's own say
// what they say.
TEST(SqlErrorText, ASentenceForTheUserTheDatabasesWordsForTheJournal) {
    const struct {
        int code;
        const char* sentence;
    } cases[] = {
        {SQLITE_BUSY, "База данных занята, попробуйте ещё раз."},
        {SQLITE_LOCKED_SHAREDCACHE, "База данных занята, попробуйте ещё раз."},
        {SQLITE_CORRUPT, "Файл базы данных повреждён."},
        {SQLITE_NOTADB, "Файл базы данных повреждён."},
        {SQLITE_FULL, "На диске не осталось места."},
        {SQLITE_PERM, "Файл базы данных недоступен."},
        {SQLITE_READONLY, "Файл базы данных недоступен."},
        {SQLITE_IOERR_WRITE, "Файл базы данных недоступен."},
        {SQLITE_CANTOPEN, "Файл базы данных недоступен."},
        {SQLITE_ERROR, "Ошибка базы данных."},
        {SQLITE_CONSTRAINT_UNIQUE, "Ошибка базы данных."},
    };
    for (const auto& c : cases) {
        const std::exception_ptr failure = std::make_exception_ptr(SqlError(QStringLiteral("raw words"), c.code));
        EXPECT_EQ(failureMessage(failure), QString::fromUtf8(c.sentence)) << c.code;
        EXPECT_EQ(failureDetail(failure), QStringLiteral("raw words")) << c.code;
    }
    const std::exception_ptr own = std::make_exception_ptr(SqlError(QStringLiteral("База данных закрыта")));
    EXPECT_EQ(failureMessage(own), QStringLiteral("База данных закрыта"));

    // A statement SQLite refuses.
    SqlConnection db(QStringLiteral(":memory:"));
    std::exception_ptr refused;
    try {
        db.exec(QStringLiteral("INSERT INTO nodes (num) VALUES (1)"));
    } catch (...) {
        refused = std::current_exception();
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(failureMessage(refused), QStringLiteral("Ошибка базы данных."));
    EXPECT_TRUE(failureDetail(refused).contains(QStringLiteral("no such table: nodes")))
        << failureDetail(refused).toStdString();
}

namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file of 300 rows of long text whose page holding row 40 is overwritten: rows far from it can
// still be written, a scan of the table meets the damage.
QByteArray makeDamagedFile(const QString& path) {
    {
        SqlConnection maker(path);
        maker.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
        maker.exec(QStringLiteral("CREATE TABLE other (id INTEGER PRIMARY KEY)"));
        maker.transaction([](SqlConnection& c) {
            for (int i = 1; i <= 300; ++i)
                c.exec(QStringLiteral("INSERT INTO t (id, v) VALUES (?, ?)"),
                       {i, QStringLiteral("row %1 ").arg(i, 4, 10, QLatin1Char('0')).repeated(20)});
        });
    }
    QByteArray bytes = fileBytes(path);
    const qsizetype page = bytes.indexOf("row 0040 ") / 4096 * 4096;
    for (qsizetype i = page; i < page + 4096; ++i) bytes[i] = char((i * 7919) & 0xff);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) return {};
    return bytes;
}

int codeOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const SqlError& e) {
        return e.primaryCode();
    }
    return SQLITE_OK;
}

}  // namespace

// Damage met by one connection of a file stops every connection of that file from writing: the
// statements that would write and the commit of a transaction that already wrote fail (the file is
// rolled back to what it was), reads go on. A file made anew at the same path starts sound.
TEST_F(SqlConnectionTest, DamageMetByOneConnectionStopsEveryWriterOfTheFile) {
    const QString file = path("damaged.sqlite");
    const QByteArray damaged = makeDamagedFile(file);
    ASSERT_FALSE(damaged.isEmpty());
    SqlConnection writer(file);
    SqlConnection reader(file);
    const auto scan = [&] { reader.queryValue(QStringLiteral("SELECT sum(length(v)) FROM t")); };

    // A transaction that wrote beside the damage before anyone met it is not committed.
    EXPECT_EQ(codeOf([&] {
                  writer.transaction([&](SqlConnection& c) {
                      c.exec(QStringLiteral("INSERT INTO other (id) VALUES (1)"));
                      EXPECT_EQ(codeOf(scan), SQLITE_CORRUPT);
                  });
              }),
              SQLITE_CORRUPT);
    EXPECT_FALSE(writer.inTransaction());
    // Every later write is refused, on both connections; reading what is sound goes on.
    EXPECT_EQ(codeOf([&] { writer.exec(QStringLiteral("INSERT INTO other (id) VALUES (2)")); }), SQLITE_CORRUPT);
    EXPECT_EQ(codeOf([&] { reader.exec(QStringLiteral("UPDATE t SET v = 'x' WHERE id = 300")); }), SQLITE_CORRUPT);
    EXPECT_EQ(codeOf([&] { writer.setUserVersion(9); }), SQLITE_CORRUPT);
    EXPECT_EQ(writer.queryValue(QStringLiteral("SELECT count(*) FROM other")).toInt(), 0);
    EXPECT_EQ(reader.queryValue(QStringLiteral("SELECT v FROM t WHERE id = 300")).toString().left(9), "row 0300 ");
    EXPECT_TRUE(fileBytes(file) == damaged) << "the damaged file was written";

    // Deleted and made again: a new file at the path takes writes.
    ASSERT_TRUE(QFile::remove(file));
    SqlConnection fresh(file);
    EXPECT_EQ(codeOf([&] { fresh.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)")); }), SQLITE_OK);
}
