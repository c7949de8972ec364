/*
 * Exercises a TileStore on real files in a temporary folder: how long a tile stays usable and
 * fresh, how damaged files are read, and which places on disk count as tiles at all. A tile file
 * is a short text record, an empty line and then the image bytes; the file's modification time
 * stands for the server's last confirmation. Tests put a tile in place through write, or byte for
 * byte at filePath to get round the checks of write, then read it back, often after renew. The
 * loops use one tile address throughout, so cases that share a store overwrite each other's file
 * and must set up content and time anew.
 */
#include "map/tile_store.h"
#include "map/tile_cache.h"

#include "support/temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// A fixed time handed to read as the present, so that ages come out to the exact second however
// slowly the test runs.
const QDateTime _readAt = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

// The helpers that assert return void, as the ASSERT macros need. A failed ASSERT leaves only the
// helper, not the test that called it, so the test goes on to its own checks.
class TileStoreTest : public TempDirTest {
protected:
    // Two levels below the temporary folder, so that a test can put a link at "tiles", above the
    // store's own folder.
    QString folder() const { return path(QStringLiteral("tiles/common")); }

    // The tile's file set to have been confirmed by the server at that time.
    static void confirmedAt(const QString& file, const QDateTime& time) {
        QFile f(file);
        // ReadWrite keeps the content, where WriteOnly alone would empty the file. The file has to
        // be open for setFileTime to work.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }

    // Puts a file with that content in the tile's place, as an earlier version or damage left it.
    static void storeFile(const TileStore& store, const QByteArray& content) {
        // Goes past TileStore::write, so neither the cap on freshness nor the checks of validators
        // have touched the content. The folders are made here because the store has not made them
        // yet.
        const QString file = store.filePath(QStringLiteral("osm"), 3, 2, 5);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(content), content.size());
    }

    // The marker keeps a file that cannot be opened apart from an empty one when contents are
    // compared.
    static QByteArray fileContent(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }

    // Begins with the PNG signature, which holds line breaks of its own: the record must end at
    // its empty line and leave these bytes as they are. There is no empty line among them, which
    // the case of a record that never ends relies on.
    const QByteArray bytes = QByteArrayLiteral("\x89PNG\r\n\x1a\n tile");
};

TEST_F(TileStoreTest, FreshWithinTheServersTimeUsableWithinTheAgeLimit) {
    const TileFreshness record{3600, "\"v1\"", "Wed, 22 May 2024 12:00:00 GMT"};
    struct Case {
        const char* name;
        qint64 ageSeconds;  // since the server confirmed it
        bool usable;
        bool fresh;
    };
    // The two limits differ at their ends. Freshness excludes its last second: 3599 is fresh, 3600
    // is not. Usability includes it: 365 * 86400 = 31536000 seconds is usable, one more is not. A
    // confirmation in the future gives a negative age, which is below 3600 yet must count as
    // stale, or a clock set back would keep a tile fresh for too long.
    const Case cases[] = {
        {"just confirmed", 0, true, true},
        {"a second within its freshness", 3599, true, true},
        {"at the end of its freshness", 3600, true, false},
        {"364 days", 364 * 86400, true, false},
        {"365 days", 365 * 86400, true, false},
        {"a second beyond 365 days", 365 * 86400 + 1, false, false},
        {"two minutes ahead of the clock (the clock was set back)", -120, true, false},
    };
    const TileStore store(folder(), 365);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store.write(QStringLiteral("osm"), 3, 2, 5, bytes, record));
        // Has to follow write, which leaves the file with a current time. An age of -120 puts the
        // file's time 120 seconds after _readAt.
        confirmedAt(store.filePath(QStringLiteral("osm"), 3, 2, 5), _readAt.addSecs(-c.ageSeconds));
        const std::optional<TileStore::Entry> entry = store.read(QStringLiteral("osm"), 3, 2, 5, _readAt);
        ASSERT_EQ(entry.has_value(), c.usable);
        if (!entry) continue;
        EXPECT_EQ(entry->fresh, c.fresh);
        EXPECT_EQ(entry->bytes, bytes);
        // The record comes back for stale tiles too, since its validators are what a request for
        // confirmation needs.
        EXPECT_EQ(entry->freshness, record);
    }
}

TEST_F(TileStoreTest, FilesWithoutARecordAndDamagedOnes) {
    struct Case {
        const char* name;
        QByteArray file;
        // An absent value differs from an empty one: a file with no image bytes gives no entry,
        // not an entry with empty bytes.
        std::optional<QByteArray> bytes;  // none: not usable
        TileFreshness freshness;
    };
    const QByteArray plain = bytes;
    // Content that does not begin with the record's first line is taken whole as the image. Within
    // a record a bad line costs only its own value: "fresh soon" gives 0 seconds while the ETag
    // after it is still read, and "fresh -60" also becomes 0. Without the closing empty line
    // nothing tells where the image starts, so the whole file is refused.
    const Case cases[] = {
        {"stored by an earlier version: usable and stale", plain, plain, {}},
        {"record that never ends", "TarvoltTile 1\nfresh 60\n" + plain, std::nullopt, {}},
        {"freshness that is no number", "TarvoltTile 1\nfresh soon\netag \"x\"\n\n" + plain, plain, {0, "\"x\"", ""}},
        {"negative freshness", "TarvoltTile 1\nfresh -60\n\n" + plain, plain, {}},
        {"unknown lines are passed over",
         "TarvoltTile 1\nlater something\netag \"y\"\n\n" + plain,
         plain,
         {0, "\"y\"", ""}},
        {"record without a tile", "TarvoltTile 1\nfresh 60\n\n", std::nullopt, {}},
        {"empty file", "", std::nullopt, {}},
    };
    const TileStore store(folder(), 365);
    const QString file = store.filePath(QStringLiteral("osm"), 3, 2, 5);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.file);
        // QFile buffers what is written; without closing first, read could find a file that is
        // still empty or cut short.
        f.close();
        const std::optional<TileStore::Entry> entry = store.read(QStringLiteral("osm"), 3, 2, 5);
        ASSERT_EQ(entry.has_value(), c.bytes.has_value());
        if (!entry) continue;
        EXPECT_EQ(entry->bytes, *c.bytes);
        EXPECT_EQ(entry->freshness, c.freshness);
        // The file is only moments old, so it is the freshness of 0 that makes it stale: an age of
        // 0 is not below 0.
        EXPECT_FALSE(entry->fresh);
    }
}

TEST_F(TileStoreTest, ValidatorsThatWouldBreakTheRecordAreNotWritten) {
    const TileStore store(folder(), 365);
    // Written as it stands, the line break in the ETag would add a second line, "fresh 999999", to
    // the record, and those in the Last-Modified would break up its line. Both values are dropped,
    // while the write succeeds and the 60 seconds stay.
    ASSERT_TRUE(store.write(QStringLiteral("osm"), 3, 2, 5, bytes, {60, "\"a\"\nfresh 999999", "Wed\r\n\r\nx"}));
    const std::optional<TileStore::Entry> entry = store.read(QStringLiteral("osm"), 3, 2, 5);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->freshness, (TileFreshness{60, "", ""}));
    EXPECT_EQ(entry->bytes, bytes);
}

// A dark tile fetched 29 days ago and confirmed by its server now is usable for another 30 days,
// and the clean-up of old dark tiles keeps it.
TEST_F(TileStoreTest, ConfirmedTileCountsFromItsConfirmation) {
    // The real clock instead of _readAt, because one read below is given no time and the ages have
    // to fit the present.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const TileStore store(path(QStringLiteral("tiles/carto")), 30);
    const TileFreshness record{60, "\"v1\"", "Wed, 22 May 2024 12:00:00 GMT"};
    ASSERT_TRUE(store.write(QStringLiteral("carto"), 3, 2, 5, bytes, record));
    const QString file = store.filePath(QStringLiteral("carto"), 3, 2, 5);
    confirmedAt(file, now.addDays(-29));
    // The counterpart to the same read after the renewal: 29 + 2 = 31 days is over the limit of
    // 30. An unusable tile must stay on disk, as renew still needs its bytes and validators.
    ASSERT_FALSE(store.read(QStringLiteral("carto"), 3, 2, 5, now.addDays(2))) << "31 days without confirmation";

    ASSERT_TRUE(store.renew(QStringLiteral("carto"), 3, 2, 5, {.cacheControl = "max-age=600"}, now));
    // Renewal moves the file's time from 29 days ago to the present. The minute of slack leaves
    // room for file systems that store times coarsely.
    EXPECT_GE(QFileInfo(file).lastModified().toUTC(), now.addSecs(-60));
    const std::optional<TileStore::Entry> renewed = store.read(QStringLiteral("carto"), 3, 2, 5);
    ASSERT_TRUE(renewed);
    EXPECT_TRUE(renewed->fresh);
    EXPECT_EQ(renewed->bytes, bytes);
    // The answer names only a max-age, so 600 replaces the 60 seconds and both validators carry
    // over from the old record.
    EXPECT_EQ(renewed->freshness, (TileFreshness{600, record.etag, record.lastModified}));
    EXPECT_TRUE(store.read(QStringLiteral("carto"), 3, 2, 5, now.addDays(2)));
    // The time given is the clean-up's present, not a cut-off: a tile confirmed at now would lie
    // before a cut-off two days later and be dropped.
    EXPECT_EQ(dropOlderThan(store.folder(), now.addDays(2)), 0);
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(TileStoreTest, RenewingWhatIsNotThereOrMayNotBeKept) {
    const TileStore store(folder(), 365);
    EXPECT_FALSE(store.renew(QStringLiteral("osm"), 3, 2, 5, {.cacheControl = "max-age=600"}));
    ASSERT_TRUE(store.write(QStringLiteral("osm"), 3, 2, 5, bytes, {60, "\"v1\"", ""}));
    // An answer that forbids storing makes renew fail and also deletes the tile already kept.
    EXPECT_FALSE(store.renew(QStringLiteral("osm"), 3, 2, 5, {.cacheControl = "no-store"}));
    EXPECT_FALSE(QFile::exists(store.filePath(QStringLiteral("osm"), 3, 2, 5)));
    // The tile is gone by now, and remove still returns true: it reports that no tile is left, not
    // that it deleted one.
    EXPECT_TRUE(store.remove(QStringLiteral("osm"), 3, 2, 5));
}

// Whatever the server said or an older record holds, a tile is fresh for at most its store's age
// limit: 365 days (31 536 000 s) for "common", 30 days (2 592 000 s) for "carto".
TEST_F(TileStoreTest, FreshnessIsCappedAtTheAgeLimit) {
    // This and the next two lambdas build the step that fills a case's store. The inner lambda
    // copies its argument, because it runs in the loop, long after the outer call has ended.
    const auto written = [this](qint64 freshSeconds) {
        return [this, freshSeconds](const TileStore& store) {
            ASSERT_TRUE(store.write(QStringLiteral("osm"), 3, 2, 5, bytes, {freshSeconds, "\"v1\"", ""}));
        };
    };
    // Starts from 60 seconds, so a capped value read back can only come from the renewal.
    const auto renewed = [this](TileHeaders headers) {
        return [this, headers](const TileStore& store) {
            ASSERT_TRUE(store.write(QStringLiteral("osm"), 3, 2, 5, bytes, {60, "\"v1\"", ""}));
            ASSERT_TRUE(store.renew(QStringLiteral("osm"), 3, 2, 5, headers));
        };
    };
    // Puts the line on disk uncapped, so the limit has to be applied by read itself.
    const auto recorded = [this](const QByteArray& freshLine) {
        return [this, freshLine](const TileStore& store) {
            storeFile(store, "TarvoltTile 1\n" + freshLine + "\netag \"v1\"\n\n" + bytes);
        };
    };
    // A garbage Date with an Expires in the year 9999: counted from the receipt instead.
    const TileHeaders year9999{.expires = "Fri, 31 Dec 9999 23:59:59 GMT", .date = "garbage"};
    struct Case {
        const char* name;
        int maxAgeDays;
        std::function<void(const TileStore&)> put;
        qint64 freshSeconds;  // as read back
        // False where the record was put on disk by hand: there only the value that read returns
        // is checked, not the file.
        bool rewritten;       // the record on disk holds the capped time too
    };
    // The limits are 365 * 86400 = 31536000 and 30 * 86400 = 2592000 seconds, so 2592001 comes
    // back as 2592000 and 31536000 is left alone. 9223372036854775807 is the largest qint64:
    // adding it to a time before capping it would overflow. The max-age of 99999999999 does not
    // fit in 32 bits.
    const Case cases[] = {
        {"a new tile fresh for 7 975 years", 365, written(251604713169), 31536000, true},
        {"a new tile fresh for exactly the limit", 365, written(31536000), 31536000, true},
        {"a new dark tile fresh for a second beyond the limit", 30, written(2592001), 2592000, true},
        {"a renewal with Expires in 9999", 365, renewed(year9999), 31536000, true},
        {"a renewal of a dark tile with the longest max-age", 30, renewed({.cacheControl = "max-age=99999999999"}),
         2592000, true},
        {"a record written before the cap", 365, recorded("fresh 251604713169"), 31536000, false},
        {"a damaged record at the end of the range", 365, recorded("fresh 9223372036854775807"), 31536000, false},
        {"a damaged dark record at the end of the range", 30, recorded("fresh 9223372036854775807"), 2592000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name is part of the path, so each case starts with an empty store.
        const TileStore store(path(QStringLiteral("%1/tiles/common").arg(c.name)), c.maxAgeDays);
        c.put(store);
        const std::optional<TileStore::Entry> entry = store.read(QStringLiteral("osm"), 3, 2, 5);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->freshness, (TileFreshness{c.freshSeconds, "\"v1\"", ""}));
        EXPECT_TRUE(entry->fresh);
        EXPECT_EQ(entry->bytes, bytes);
        if (c.rewritten) {
            // Compares the raw file, because read caps the value as well and would hide an
            // uncapped one on disk. It also fixes the order of the record's first two lines.
            EXPECT_TRUE(fileContent(store.filePath(QStringLiteral("osm"), 3, 2, 5))
                            .startsWith("TarvoltTile 1\nfresh " + QByteArray::number(c.freshSeconds) + "\n"));
        }
    }
}

// A stored validator goes back to the server as it is read: one that no server's answer would
// have passed is dropped, and the tile stays usable without it.
TEST_F(TileStoreTest, ValidatorsReadBackPassTheChecksOfAnAnswer) {
    const QByteArray date = "Wed, 22 May 2024 12:00:00 GMT";
    struct Case {
        const char* name;
        QByteArray lines;
        QByteArray etag;
        QByteArray lastModified;
    };
    // Each validator is judged by itself: a tab spoils the ETag and leaves the date beside it. The
    // length limit counts the quotes, so 254 + 2 = 256 bytes pass and 255 + 2 = 257 do not. A lone
    // carriage return does not end a line of the record; it stays inside the value, and the check
    // of the value has to catch it.
    const Case cases[] = {
        {"sound validators are kept", "etag W/\"v1\"\nlast-modified " + date, "W/\"v1\"", date},
        {"a carriage return that would start another header", "etag \"a\rX-Evil: 1\"", "", ""},
        {"another control character", "etag \"a\tb\"\nlast-modified " + date, "", date},
        {"DEL", "etag \"a\x7f\"", "", ""},
        {"an ETag of 257 bytes", "etag \"" + QByteArray(255, 'e') + '"', "", ""},
        {"an ETag of 256 bytes", "etag \"" + QByteArray(254, 'e') + '"', '"' + QByteArray(254, 'e') + '"', ""},
        {"a Last-Modified that is no date", "etag \"v1\"\nlast-modified yesterday\rX-Evil: 1", "\"v1\"", ""},
    };
    const TileStore store(folder(), 365);
    const QString file = store.filePath(QStringLiteral("osm"), 3, 2, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeFile(store, "TarvoltTile 1\nfresh 600\n" + c.lines + "\n\n" + bytes);
        const std::optional<TileStore::Entry> entry = store.read(QStringLiteral("osm"), 3, 2, 5);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->freshness, (TileFreshness{600, c.etag, c.lastModified}));
        EXPECT_TRUE(entry->fresh);
        EXPECT_EQ(entry->bytes, bytes);
        // Renewed, the record keeps only what passed.
        ASSERT_TRUE(store.renew(QStringLiteral("osm"), 3, 2, 5, {}));
        // Looks at the file itself, since read would filter the bad value out even if renew had
        // written it back.
        EXPECT_FALSE(fileContent(file).contains("X-Evil"));
        const std::optional<TileStore::Entry> renewed = store.read(QStringLiteral("osm"), 3, 2, 5);
        ASSERT_TRUE(renewed);
        // The renewal's headers were empty, so the recorded 600 seconds stay as they were.
        EXPECT_EQ(renewed->freshness, (TileFreshness{600, c.etag, c.lastModified}));
    }
}

// A link where a tile or one of its folders should be is no tile, and the file of the test's own
// behind it (outside the store) is neither read, written nor deleted, nor is anything written
// into a folder behind one.
TEST_F(TileStoreTest, LinksInTheStoreAreNoTiles) {
    struct Case {
        const char* name;
        const char* link;         // below the store's folder; empty: the store's folder itself
        const char* outsideTile;  // the file outside the store, below the folder "outside"
        bool fileLink;            // the link points to that file, else to the folder "outside"
    };
    // In each case link and outsideTile join up to osm/3/2/5.png, so following the link would lead
    // to a real tile. With the link at "osm/3", for instance, the path ends at "2/5.png" in the
    // outside folder. A refusal therefore comes from the link and not from a missing file.
    const Case cases[] = {
        {"the tile's file", "osm/3/2/5.png", "5.png", true},    {"the column's folder", "osm/3/2", "5.png", false},
        {"the zoom level's folder", "osm/3", "2/5.png", false}, {"the layer's folder", "osm", "3/2/5.png", false},
        {"the store's folder", "", "osm/3/2/5.png", false},
    };
    enum class Op { read, write, renew, remove };
    const Op ops[] = {Op::read, Op::write, Op::renew, Op::remove};
    // Indexed by the value of Op, so the order must match the enum's.
    const char* const opNames[] = {"read", "write", "renew", "remove"};
    // Two days back, so that a rewrite or a renewal reaching the outside file would show in its
    // time.
    const QDateTime outsideTime = QDateTime::currentDateTimeUtc().addDays(-2).addMSecs(-123);
    // A complete record, fresh for a year: the store would accept it if it stood in a regular
    // tile's place.
    const QByteArray outsideContent = "TarvoltTile 1\nfresh 31536000\netag \"outside\"\n\n" + bytes;
    // Takes in hidden and system entries, so that a temporary file left behind a link shows up
    // too. Sorted, because QDirIterator promises no order.
    const auto listing = [](const QString& folder) {
        QStringList entries;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) entries.append(it.next());
        entries.sort();
        return entries;
    };
    for (const Case& c : cases) {
        for (const Op op : ops) {
            const QString trace =
                QStringLiteral("%1 at %2").arg(QLatin1String(opNames[int(op)]), QLatin1String(c.name));
            SCOPED_TRACE(trace.toStdString());
            // Each pair of operation and link gets its own tree, so no operation sees what an
            // earlier one left.
            const QString base = path(trace);
            const QString outside = base + QStringLiteral("/outside");
            const QString outsideTile = outside + QLatin1Char('/') + QLatin1String(c.outsideTile);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(outsideTile).absolutePath()));
            QFile tile(outsideTile);
            ASSERT_TRUE(tile.open(QIODevice::WriteOnly));
            tile.write(outsideContent);
            // The buffer has to reach the disk before the time is set; written later, at close, it
            // would move the time to the present.
            ASSERT_TRUE(tile.flush());
            ASSERT_TRUE(tile.setFileTime(outsideTime, QFileDevice::FileModificationTime));
            tile.close();
            const TileStore store(base + QStringLiteral("/tiles/common"), 365);
            const QString link = c.link[0] ? store.folder() + QLatin1Char('/') + QLatin1String(c.link) : store.folder();
            // Makes only the folders above the link, as QFile::link fails where something already
            // exists.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
            ASSERT_TRUE(QFile::link(c.fileLink ? outsideTile : outside, link));
            const QStringList outsideBefore = listing(outside);

            switch (op) {
                case Op::read:
                    EXPECT_FALSE(store.read(QStringLiteral("osm"), 3, 2, 5));
                    break;
                case Op::write:
                    // Replaces a link in the tile's place; a link on the way is not written through.
                    EXPECT_EQ(store.write(QStringLiteral("osm"), 3, 2, 5, "new", {60, "\"new\"", ""}), c.fileLink);
                    break;
                case Op::renew:
                    EXPECT_FALSE(store.renew(QStringLiteral("osm"), 3, 2, 5, {.cacheControl = "max-age=600"}));
                    break;
                case Op::remove:
                    // No tile in the store counts as success here too; the checks below make sure
                    // that the file outside is still there.
                    EXPECT_TRUE(store.remove(QStringLiteral("osm"), 3, 2, 5));
                    break;
            }

            EXPECT_EQ(fileContent(outsideTile), outsideContent);
            EXPECT_EQ(QFileInfo(outsideTile).lastModified().toMSecsSinceEpoch(), outsideTime.toMSecsSinceEpoch());
            EXPECT_EQ(listing(outside), outsideBefore);
            const std::optional<TileStore::Entry> entry = store.read(QStringLiteral("osm"), 3, 2, 5);
            // Of the 20 combinations only this one leaves a tile: writing puts a regular file
            // where the link was. Elsewhere nothing has become readable, and no folder link was
            // replaced by a folder.
            if (op == Op::write && c.fileLink) {
                ASSERT_TRUE(entry);
                EXPECT_EQ(entry->bytes, "new");
                EXPECT_FALSE(QFileInfo(store.filePath(QStringLiteral("osm"), 3, 2, 5)).isSymLink());
            } else {
                EXPECT_FALSE(entry);
            }
        }
    }
}

// The cache's root and the folders above it are the user's to place: a link there is followed.
TEST_F(TileStoreTest, TheCacheRootMayBeALink) {
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("elsewhere"))));
    // The link stands one level above the store's folder, unlike the case above where the store's
    // folder itself is the link. A tile under tiles/common thus lands in elsewhere/common.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), path(QStringLiteral("tiles"))));
    const TileStore store(folder(), 365);
    ASSERT_TRUE(store.write(QStringLiteral("osm"), 3, 2, 5, bytes, {600, "\"v1\"", ""}));
    ASSERT_TRUE(store.renew(QStringLiteral("osm"), 3, 2, 5, {.cacheControl = "max-age=60"}));
    const std::optional<TileStore::Entry> entry = store.read(QStringLiteral("osm"), 3, 2, 5);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->bytes, bytes);
    // Renewal takes the new time even when it is shorter: 600 becomes 60.
    EXPECT_EQ(entry->freshness.freshSeconds, 60);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("elsewhere/common/osm/3/2/5.png"))));
    EXPECT_TRUE(store.remove(QStringLiteral("osm"), 3, 2, 5));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("elsewhere/common/osm/3/2/5.png"))));
}

#ifdef Q_OS_UNIX
// Only regular files are tiles: a named pipe in a tile's place is none, and opening it does not
// wait for a writer.
TEST_F(TileStoreTest, NamedPipeInATilesPlaceIsNoTile) {
    const TileStore store(folder(), 365);
    const QString file = store.filePath(QStringLiteral("osm"), 3, 2, 5);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    // Its owner may read and write the pipe, so permissions are not what makes the store refuse
    // it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    // Opening a pipe for plain reading waits for a writer, so a store that did so would show as a
    // hanging test, not as a failed check.
    EXPECT_FALSE(store.read(QStringLiteral("osm"), 3, 2, 5));
    EXPECT_FALSE(store.renew(QStringLiteral("osm"), 3, 2, 5, {.cacheControl = "max-age=60"}));
}
#endif

}  // namespace

// Which places the user looked at on the map shows in the tiles kept: the folders the store makes
// and the tiles it writes are its user's alone.
TEST_F(TileStoreTest, TilesAndTheirFoldersAreTheirOwnersAlone) {
    const TileStore store(folder(), 365);
    ASSERT_TRUE(store.write(QStringLiteral("osm"), 3, 2, 5, bytes, TileFreshness{3600, {}, {}}));
    const QString file = store.filePath(QStringLiteral("osm"), 3, 2, 5);
    // Uses lstat so that a link would be judged by itself and not by its target. The mask leaves
    // only the permission bits, and -1 for a failed call matches no mode.
    const auto mode = [](const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(file), 0600);
    // Climbs from the column's folder to the store's own: osm/3/2, osm/3, osm, then tiles/common.
    // The next parent, "tiles", no longer starts with folder() and ends the loop, so its mode is
    // not checked.
    for (QString at = QFileInfo(file).absolutePath(); at.startsWith(folder()); at = QFileInfo(at).absolutePath())
        EXPECT_EQ(mode(at), 0700) << at.toStdString();
}
