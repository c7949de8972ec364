/*
 * Runs the measuring, trimming and age-based clean-up of the tile cache against real files in a
 * temporary folder, and checks the text made from a byte count. A fixture case builds files below
 * root() with chosen sizes and modification times, then compares the returned bytes and the files
 * left on disk. Ages hang on one fixed instant instead of the clock. Cases that need an
 * undeletable file call lock() once their files exist, and the fixture undoes the locking before
 * its base class is destroyed.
 */
#include "map/tile_cache.h"

#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

const QDateTime _now = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

class TileCacheTest : public TempDirTest {
protected:
    // Gives the name without creating the folder, which the case of the missing folder relies on;
    // makeFile creates it when first needed.
    QString root() const { return path(QStringLiteral("tiles")); }

    // A file of the given size (sparse, so hundreds of MiB cost no disk) modified at the time.
    QString makeFile(const QString& relative, qint64 size, const QDateTime& modified) {
        const QString file = root() + QLatin1Char('/') + relative;
        // Opening a QFile for writing creates the file but not its folders. The checks here are
        // EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));
        // The time is set after the resize, which would itself mark the file as modified now, and
        // before the close, since setFileTime needs an open file.
        EXPECT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        f.close();
        return file;
    }

    // An immutable file cannot be removed even by the superuser, so the flag has to go before the
    // temporary folder can be deleted.
    void TearDown() override {
        for (const QString& file : _locked) setImmutable(file, false);
    }

    // Makes a file that the cache cannot delete; false where this machine cannot do it.
    bool lock(const QString& file) {
#ifdef Q_OS_LINUX
        if (::geteuid() != 0) {
            // Without write permission on its folder a file cannot be removed.
            const QString dir = QFileInfo(file).absolutePath();
            // Removing a file needs write permission on its folder, not on the file. This
            // therefore blocks the whole folder, which is why the cases put the stuck file in a
            // folder of its own.
            QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            _lockedDirs.append(dir);
            return true;
        }
#endif
        // The superuser ignores permissions: mark the file immutable instead.
        if (!setImmutable(file, true)) return false;
        // Recorded only after the flag was really set, so TearDown clears just the files that
        // carry it.
        _locked.append(file);
        return true;
    }

    // Sets or clears the immutable flag; false when the file cannot be opened, the file system
    // does not support such flags, the process lacks the right to change them, or the platform is
    // not Linux.
    static bool setImmutable(const QString& file, bool on) {
#ifdef Q_OS_LINUX
        // Opening read-only is enough for these calls, and it still works when the flag is to be
        // cleared: an immutable file refuses to be opened for writing.
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            // The flags are read first and written back with one bit changed, so the file's other
            // flags survive.
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
#else
        Q_UNUSED(file);
        Q_UNUSED(on);
        return false;
#endif
    }

    QStringList _locked;
    QStringList _lockedDirs;

public:
    // Runs after TearDown but before the base class destructor, so the folders are writable again
    // by then.
    ~TileCacheTest() override {
        for (const QString& dir : _lockedDirs)
            QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

TEST_F(TileCacheTest, MissingFolderHoldsNothing) {
    // A folder that does not exist counts as an empty cache and is no error, unlike a path that
    // exists but cannot be listed.
    EXPECT_EQ(tileCacheSize(root()), 0);
    EXPECT_EQ(trimTileCache(root()), 0);
    EXPECT_EQ(dropOlderThan(root(), _now), 0);
}

TEST_F(TileCacheTest, SizeCountsEveryFileBelowTheFolder) {
    makeFile(QStringLiteral("common/a"), 100, _now);
    makeFile(QStringLiteral("common/x/y/b"), 2000, _now);
    makeFile(QStringLiteral("carto/c"), 30, _now);
    QDir().mkpath(root() + QStringLiteral("/empty/folder"));
    // 100 + 2000 + 30 bytes across both stores and all depths; the empty folder adds nothing.
    EXPECT_EQ(tileCacheSize(root()), 2130);
    EXPECT_EQ(tileCacheSize(root() + QStringLiteral("/carto")), 30);
}

TEST_F(TileCacheTest, CacheAtTheLimitIsLeftAlone) {
    const QString oldest = makeFile(QStringLiteral("carto/oldest"), 10, _now.addDays(-3));
    const QString newest = makeFile(QStringLiteral("common/newest"), tileCacheLimitBytes - 10, _now);
    // 300 MiB written out as a number, so that a changed tileCacheLimitBytes fails here even
    // though the file sizes follow it.
    ASSERT_EQ(tileCacheSize(root()), 314572800);

    EXPECT_EQ(trimTileCache(root()), 0);
    EXPECT_TRUE(QFile::exists(oldest));
    EXPECT_TRUE(QFile::exists(newest));
}

TEST_F(TileCacheTest, OneByteOverTheLimitDeletesTheOldest) {
    const QString middle = makeFile(QStringLiteral("common/9/1/1.png"), 1000, _now.addDays(-2));
    // The oldest file is neither the first created nor in the same store as the others, so only
    // its age can single it out. The sizes add up to 1000 + 10 + (limit - 1009) = limit + 1, and
    // deleting these 10 bytes leaves limit - 9.
    const QString oldest = makeFile(QStringLiteral("carto/deep/er/oldest"), 10, _now.addDays(-3));
    const QString newest = makeFile(QStringLiteral("common/newest"), tileCacheLimitBytes - 1009, _now);
    ASSERT_EQ(tileCacheSize(root()), 314572801);

    EXPECT_EQ(trimTileCache(root()), 10);
    EXPECT_FALSE(QFile::exists(oldest));
    EXPECT_TRUE(QFile::exists(middle));
    EXPECT_TRUE(QFile::exists(newest));
    EXPECT_EQ(tileCacheSize(root()), 314572791);
}

TEST_F(TileCacheTest, TrimWalksOldestFirstUntilUnderTheLimit) {
    const qint64 mib = 1024 * 1024;
    const QString a = makeFile(QStringLiteral("common/a"), 100 * mib, _now.addSecs(-40));
    const QString b = makeFile(QStringLiteral("carto/b"), 100 * mib, _now.addSecs(-30));
    const QString c = makeFile(QStringLiteral("common/c"), 100 * mib, _now.addSecs(-20));
    const QString d = makeFile(QStringLiteral("common/d"), 150 * mib, _now.addSecs(-10));
    // 450 MiB: a and b must go (250 MiB left), c stays although the walk could go on.
    EXPECT_EQ(trimTileCache(root()), 200 * mib);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_TRUE(QFile::exists(c));
    EXPECT_TRUE(QFile::exists(d));
}

TEST_F(TileCacheTest, UndeletableFileStaysCountedAndIsSkipped) {
    const qint64 mib = 1024 * 1024;
    // Being the oldest, this file is met first. If its bytes were taken off the total although it
    // stayed, the walk would stop at 250 MiB with b still there.
    const QString stuck = makeFile(QStringLiteral("stuck/a"), 100 * mib, _now.addSecs(-40));
    const QString b = makeFile(QStringLiteral("common/b"), 100 * mib, _now.addSecs(-30));
    const QString c = makeFile(QStringLiteral("common/c"), 100 * mib, _now.addSecs(-20));
    const QString d = makeFile(QStringLiteral("common/d"), 50 * mib, _now.addSecs(-10));
    if (!lock(stuck)) GTEST_SKIP() << "no way to make an undeletable file here";
    // 350 MiB: the oldest 100 MiB cannot go, so b goes instead; 250 MiB remain counted
    // (the stuck file included) and the walk stops before c.
    EXPECT_EQ(trimTileCache(root()), 100 * mib);
    EXPECT_TRUE(QFile::exists(stuck));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_TRUE(QFile::exists(c));
    EXPECT_TRUE(QFile::exists(d));
}

TEST_F(TileCacheTest, DropOlderThanKeepsTheBoundary) {
    // 2592000 seconds are exactly 30 days. A file of that age stays and one a second older goes,
    // so the comparison is strict.
    const QString exactly = makeFile(QStringLiteral("carto/exactly"), 7, _now.addSecs(-2592000));
    const QString older = makeFile(QStringLiteral("carto/x/older"), 11, _now.addSecs(-2592001));
    const QString fresh = makeFile(QStringLiteral("carto/fresh"), 13, _now.addSecs(-60));
    // A modification time after the given instant counts as not old; the file is kept.
    const QString future = makeFile(QStringLiteral("carto/future"), 17, _now.addDays(2));

    EXPECT_EQ(dropOlderThan(root(), _now), 11);
    EXPECT_TRUE(QFile::exists(exactly));
    EXPECT_FALSE(QFile::exists(older));
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_TRUE(QFile::exists(future));
    // The same instant given in local time draws the same line.
    EXPECT_EQ(dropOlderThan(root(), _now.toLocalTime().addMSecs(1)), 7);
    // One millisecond later its age is 30 days and 1 ms, so it falls past the line, and the 7
    // bytes returned are its own.
    EXPECT_FALSE(QFile::exists(exactly));
}

TEST_F(TileCacheTest, UndeletableOldFileIsSkipped) {
    const QString stuck = makeFile(QStringLiteral("stuck/a"), 5, _now.addDays(-40));
    const QString other = makeFile(QStringLiteral("carto/b"), 9, _now.addDays(-40));
    if (!lock(stuck)) GTEST_SKIP() << "no way to make an undeletable file here";
    EXPECT_EQ(dropOlderThan(root(), _now), 9);
    EXPECT_TRUE(QFile::exists(stuck));
    EXPECT_FALSE(QFile::exists(other));
}

TEST_F(TileCacheTest, LinksAreNeitherFollowedNorCounted) {
    // A file and a folder outside the cache, linked from inside it.
    QDir().mkpath(path(QStringLiteral("outside/folder")));
    QFile outsideFile(path(QStringLiteral("outside/big")));
    ASSERT_TRUE(outsideFile.open(QIODevice::WriteOnly));
    // Each outside file alone is above the 300 MiB limit, so following either link would show in
    // the size and set off a trim.
    ASSERT_TRUE(outsideFile.resize(400 * 1024 * 1024));
    outsideFile.close();
    QFile inner(path(QStringLiteral("outside/folder/inner")));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    ASSERT_TRUE(inner.resize(400 * 1024 * 1024));
    inner.close();
    // Has to come before the links: it creates the common folder they are placed in.
    makeFile(QStringLiteral("common/a"), 10, _now.addDays(-100));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside/big")), root() + QStringLiteral("/common/big")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside/folder")), root() + QStringLiteral("/common/folder")));

    EXPECT_EQ(tileCacheSize(root()), 10);
    EXPECT_EQ(trimTileCache(root()), 0);
    EXPECT_EQ(dropOlderThan(root(), _now), 10);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("outside/big"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("outside/folder/inner"))));
}

// The clean-up of old dark tiles is given the store's folder: when that is a link, the old files
// of the folder it points to are not the cache's and stay.
TEST_F(TileCacheTest, DropOlderThanLeavesALinkedStoreFolderAlone) {
    QDir().mkpath(path(QStringLiteral("outside/3/2")));
    QFile old(path(QStringLiteral("outside/3/2/5.png")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old tile");
    // Bytes still buffered would be written on close and make the file new again. It would then be
    // kept for its age, and the case would prove nothing about the link.
    ASSERT_TRUE(old.flush());
    ASSERT_TRUE(old.setFileTime(_now.addDays(-40), QFileDevice::FileModificationTime));
    old.close();
    QDir().mkpath(root());
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside")), root() + QStringLiteral("/carto")));

    EXPECT_EQ(dropOlderThan(root() + QStringLiteral("/carto"), _now), 0);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("outside/3/2/5.png"))));
    EXPECT_EQ(tileCacheSize(root()), 0);
}

TEST_F(TileCacheTest, FolderThatCannotBeListedThrows) {
    // A plain file where the cache folder should be cannot be listed.
    QFile file(root());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    EXPECT_THROW(tileCacheSize(root()), TileCacheError);
    EXPECT_THROW(trimTileCache(root()), TileCacheError);
    EXPECT_THROW(dropOlderThan(root(), _now), TileCacheError);
    EXPECT_TRUE(QFile::exists(root()));
    // EXPECT_THROW discards the exception, so the call is repeated to read its text. That it
    // throws at all is checked above.
    try {
        trimTileCache(root());
    } catch (const TileCacheError& error) {
        EXPECT_TRUE(error.text().startsWith(QStringLiteral("Кэш тайлов: "))) << error.text().toStdString();
    }
}

TEST(FormatBytes, Texts) {
    struct Case {
        qint64 bytes;
        const char* text;
    };
    // Below 1 MiB the text is in whole KiB, from there on in MiB with one decimal and a comma. The
    // unit follows the byte count before rounding: 1048575 rounds to "1024 КБ", not "1,0 МБ".
    // There is no larger unit, so 5 GiB reads 5120,0.
    const Case cases[] = {
        {0, "0 КБ"},
        {511, "0 КБ"},
        {512, "1 КБ"},  // half a KiB goes away from zero
        {1024, "1 КБ"},
        {1535, "1 КБ"},
        {1536, "2 КБ"},
        {1048575, "1024 КБ"},
        {1048576, "1,0 МБ"},
        {1101005, "1,1 МБ"},  // 1.05000019 MiB
        {314572800, "300,0 МБ"},
        {Q_INT64_C(5368709120), "5120,0 МБ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(formatBytes(c.bytes), QString::fromUtf8(c.text));
    }
}

}  // namespace
