// What arrives from the radio while the store fails is not lost, and the user is shown why: a full
// disk (a layer under SQLite that refuses every write, as a full disk does) and database files
// damaged before the start (real files, cut short or overwritten with garbage).
#include "app/frame_pipeline.h"
#include "app/provider_container.h"
#include "app/store_status.h"
#include "core/radio/journal.h"
#include "store/app_database.h"
#include "store/sql/live_query.h"
#include "store/sql/sql_connection.h"
#include "store/sql/sql_error.h"
#include "store/tables/setting_keys.h"
#include "support/full_disk_vfs.h"
#include "support/memory_secret_store.h"
#include "support/quick_items.h"
#include "support/received_frames.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

namespace storefailure {

using durazodaze::FromRadio;

namespace {

using screens::waitFor;

constexpr quint32 ownNum = 0xA1B2C3D4;

FromRadio myInfo() { return received::myInfo(ownNum); }

FromRadio text(quint32 id) {
    return received::broadcastText(id, 0x11110000 + id, QStringLiteral("сообщение %1").arg(id));
}

class StoreFailureTest : public TempDirTest {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(documents())); }
    void TearDown() override {
        FullDiskVfs::full = false;
        providers.reset();
    }

    // Every database of the test opens through it; it outlives them all.
    FullDiskVfs vfs;

    QString documents() const { return path("Documents"); }
    QString nodeDb() const { return documents() + "/node_" + QString::number(ownNum) + ".sqlite"; }
    QString appDb() const { return documents() + "/durazodaze.sqlite"; }

    ProviderContainer& start() {
        ProviderContainer::Options options;
        options.documentsFolder = documents();
        options.journalFolder = path("logs");
        options.nodeDbCloseDelay = std::chrono::milliseconds(100);
        options.secretStore = std::make_shared<MemorySecretStore>();
        providers = std::make_unique<ProviderContainer>(options);
        QFuture<void> prepared = providers->prepareNodeDb();
        EXPECT_TRUE(waitFor([&] { return prepared.isFinished(); }));
        return *providers;
    }

    // The texts stored in the own node's database, read through a connection of its own.
    qint64 storedTexts() {
        try {
            SqlConnection reader(nodeDb());
            return reader.queryValue(QStringLiteral("SELECT count(*) FROM messages")).toLongLong();
        } catch (const SqlError&) {
            return -1;
        }
    }

    int journalLines(const QString& part) {
        int n = 0;
        for (const JournalLine& line : providers->journalProvider().lines()) n += line.text().contains(part) ? 1 : 0;
        return n;
    }

    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A node database of the own node with `texts` messages, made by a run of its own.
    void makeNodeDb(int texts) {
        ProviderContainer& app = start();
        app.framePipeline().push(myInfo());
        for (int i = 1; i <= texts; ++i) app.framePipeline().push(text(quint32(i)));
        ASSERT_TRUE(waitFor([&] { return storedTexts() == texts; }));
        ASSERT_TRUE(waitFor([&] { return app.framePipeline().isIdle(); }));
        providers.reset();
    }

    std::unique_ptr<ProviderContainer> providers;
};

}  // namespace

// Home on a full disk, the radio chatting: every text that arrives meanwhile waits in memory, the
// reason is shown (and journalled once), and the texts are stored once the disk takes writes again.
TEST_F(StoreFailureTest, TextsReceivedOnAFullDiskAreKeptShownAndStoredLater) {
    ProviderContainer& app = start();
    app.framePipeline().push(myInfo());
    app.framePipeline().push(text(1));
    ASSERT_TRUE(waitFor([&] { return storedTexts() == 1; }));
    EXPECT_EQ(app.storeStatusProvider().message(), "");

    FullDiskVfs::full = true;
    for (quint32 id = 2; id <= 40; ++id) app.framePipeline().push(text(id));
    ASSERT_TRUE(waitFor([&] { return !app.storeStatusProvider().message().isEmpty(); }));
    EXPECT_EQ(app.storeStatusProvider().message(),
              "Принятое с радио не сохраняется: на диске нет места. Оно ждёт в памяти и будет записано, когда запись "
              "снова удастся.");
    for (quint32 id = 41; id <= 94; ++id) app.framePipeline().push(text(id));
    QCoreApplication::processEvents();
    EXPECT_EQ(storedTexts(), 1);
    EXPECT_FALSE(app.framePipeline().isIdle());

    FullDiskVfs::full = false;
    ASSERT_TRUE(waitFor([&] { return storedTexts() == 94; }));
    ASSERT_TRUE(waitFor([&] { return app.storeStatusProvider().message().isEmpty(); }));
    EXPECT_EQ(journalLines("Кадры не сохраняются и ждут в памяти: "), 1);
    EXPECT_EQ(journalLines("Кадры снова сохраняются"), 1);
    EXPECT_EQ(journalLines("кадр: "), 0);  // no frame reported as failed
}

// The program about to end with texts waiting in memory after a full disk: one more try, now, stores
// them when the disk has room again (nothing is lost), and tells exactly how many are not stored
// when it still has none.
TEST_F(StoreFailureTest, TextsWaitingAtExitGetOneMoreTry) {
    const std::pair<bool, int> cases[] = {{false, 0}, {true, 34}};
    for (const auto& [stillFull, lost] : cases) {
        SCOPED_TRACE(stillFull ? "disk still full" : "room again");
        QDir(documents()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(documents()));
        ProviderContainer& app = start();
        FramePipeline& pipeline = app.framePipeline();
        EXPECT_EQ(pipeline.storeBeforeExit().result(), 0) << "nothing waits";
        pipeline.push(myInfo());
        pipeline.push(text(1));
        ASSERT_TRUE(waitFor([&] { return storedTexts() == 1 && pipeline.isIdle(); }));

        FullDiskVfs::full = true;
        for (quint32 id = 2; id <= 35; ++id) pipeline.push(text(id));
        ASSERT_TRUE(waitFor([&] { return !pipeline.storeError().isEmpty() && pipeline.waiting() == 34; }));
        FullDiskVfs::full = stillFull;
        QFuture<int> tried = pipeline.storeBeforeExit();
        ASSERT_TRUE(waitFor([&] { return tried.isFinished(); }));
        EXPECT_EQ(tried.result(), lost);
        EXPECT_EQ(storedTexts(), 35 - lost);
        EXPECT_EQ(pipeline.isIdle(), lost == 0);
        FullDiskVfs::full = false;
        providers.reset();
    }
}

// A node database damaged before the start: nothing is stored into it and nothing repairs or
// replaces it; the reason is shown once instead of a journal line a frame; what arrives waits.
TEST_F(StoreFailureTest, DamagedNodeDatabaseIsShownAndLeftAsItIs) {
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
    };
    const Case cases[] = {
        {"garbage header", [](QByteArray& file) { std::memset(file.data(), 0x5a, 100); }},
        {"cut short", [](QByteArray& file) { file.truncate(file.size() / 2); }},
        {"garbage pages",
         [](QByteArray& file) {
             for (qsizetype i = 4096; i < file.size(); ++i) file[i] = char((i * 7919) & 0xff);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(documents()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(documents()));
        makeNodeDb(300);
        QByteArray damaged = contents(nodeDb());
        c.damage(damaged);
        {
            QFile f(nodeDb());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(damaged), damaged.size());
        }

        ProviderContainer& app = start();
        app.framePipeline().push(myInfo());
        for (quint32 id = 1000; id < 1073; ++id) app.framePipeline().push(text(id));
        ASSERT_TRUE(waitFor([&] { return !app.storeStatusProvider().message().isEmpty(); }));
        const QString message = app.storeStatusProvider().message();
        EXPECT_EQ(message,
                  "Принятое с радио не сохраняется: файл базы ноды повреждён. Файл оставлен как есть; принятое ждёт "
                  "в памяти.");
        // Tried again later, still told once.
        QDeadlineTimer later(300);
        waitFor([&] { return later.hasExpired(); });
        EXPECT_EQ(journalLines("Кадры не сохраняются и ждут в памяти: "), 1);
        EXPECT_EQ(journalLines("кадр: "), 0);
        EXPECT_FALSE(app.framePipeline().isIdle());
        providers.reset();
        EXPECT_EQ(contents(nodeDb()), damaged);
    }
}

// A node database with a few pages in its middle overwritten (its header and schema intact): most
// writes would still succeed around the damage. Once anything reading it meets the damage (a live
// query of the screens, or another connection of the same file), the warning is shown at once and
// nothing writes to the file any more: neither the router's frames, nor configuration sections,
// nor the retries; what arrives waits in memory, and the file stays byte for byte as it was.
TEST_F(StoreFailureTest, NodeDatabaseFoundDamagedIsNeverWrittenAgain) {
    enum class Reader { liveQuery, otherConnection };
    const std::pair<const char*, Reader> cases[] = {{"live query", Reader::liveQuery},
                                                    {"another connection", Reader::otherConnection}};
    const auto scanTexts = [](SqlConnection& c) {
        return c.queryValue(QStringLiteral("SELECT sum(length(body)) FROM messages")).toLongLong();
    };
    for (const auto& [name, reader] : cases) {
        SCOPED_TRACE(name);
        QDir(documents()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(documents()));
        makeNodeDb(400);
        // Two pages holding early texts are overwritten; the newest rows, where new texts go, are not.
        QByteArray damaged = contents(nodeDb());
        const qsizetype at = damaged.indexOf(QStringLiteral("сообщение 60").toUtf8());
        ASSERT_GT(at, 4096);
        const qsizetype page = at / 4096 * 4096;
        ASSERT_LT(page + 3 * 4096, damaged.size());
        for (qsizetype i = page; i < page + 2 * 4096; ++i) damaged[i] = char((i * 7919) & 0xff);
        {
            QFile f(nodeDb());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(damaged), damaged.size());
        }

        ProviderContainer& app = start();
        AppDatabase& db = app.databaseProvider();
        QObject context;
        std::unique_ptr<LiveQuery> watch;
        // SQLite's answer to the reader that met the damage.
        int code = 0;
        const auto codeOf = [](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const SqlError& e) {
                return e.primaryCode();
            } catch (...) {
                return -1;
            }
        };
        if (reader == Reader::liveQuery) {
            watch = db.watch(
                {}, scanTexts, &context, [](const qint64&) {}, [&](std::exception_ptr error) { code = codeOf(error); });
            ASSERT_TRUE(waitFor([&] { return code != 0; }));
        } else {
            std::unique_ptr<AppDatabase> other = AppDatabase::onFile(nodeDb());
            try {
                other->runSync(scanTexts);
            } catch (...) {
                code = codeOf(std::current_exception());
            }
        }
        ASSERT_EQ(code, SQLITE_CORRUPT);
        // Told when the damage is first met, before any frame came.
        ASSERT_TRUE(waitFor([&] { return !app.storeStatusProvider().message().isEmpty(); }));
        EXPECT_EQ(app.storeStatusProvider().message(),
                  "Принятое с радио не сохраняется: файл базы ноды повреждён. Файл оставлен как есть; принятое ждёт "
                  "в памяти.");

        app.framePipeline().push(myInfo());
        for (quint32 id = 1000; id < 1040; ++id) app.framePipeline().push(text(id));
        FromRadio lora;
        lora.mutable_config()->mutable_lora()->set_hop_limit(5);
        app.framePipeline().push(lora);
        ASSERT_TRUE(waitFor([&] { return !app.framePipeline().storeError().isEmpty(); }));
        // A configuration write of the node database is refused; a setting (another file) is stored.
        durazodaze::Channel channel;
        channel.set_index(1);
        channel.mutable_settings()->set_name("Друзья");
        QFuture<void> channelWrite = db.upsertChannel(channel);
        QFuture<void> setting =
            app.appDatabaseProvider().setSetting(QStringLiteral("app.theme"), QStringLiteral("dark"));
        ASSERT_TRUE(waitFor([&] { return channelWrite.isFinished() && setting.isFinished(); }));
        EXPECT_THROW(channelWrite.waitForFinished(), SqlError);
        EXPECT_NO_THROW(setting.waitForFinished());
        EXPECT_FALSE(app.framePipeline().isIdle());
        EXPECT_EQ(journalLines("кадр: "), 0);
        watch.reset();
        providers.reset();
        EXPECT_TRUE(contents(nodeDb()) == damaged) << "the damaged file was written";
    }
}

// A damaged application database: the start goes on with the defaults, says why the settings and
// recent connections are missing, and leaves the file as it is.
TEST_F(StoreFailureTest, DamagedApplicationDatabaseIsShownAndLeftAsItIs) {
    {
        ProviderContainer& app = start();
        QFuture<void> saved = app.appDatabaseProvider().setSetting(QStringLiteral("app.theme"), QStringLiteral("dark"));
        ASSERT_TRUE(waitFor([&] { return saved.isFinished(); }));
        providers.reset();
    }
    QByteArray damaged = contents(appDb());
    ASSERT_GT(damaged.size(), 100);
    std::memset(damaged.data(), 0x5a, 100);
    {
        QFile f(appDb());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(damaged), damaged.size());
    }

    ProviderContainer& app = start();
    app.liveSettings();
    ASSERT_TRUE(waitFor([&] { return !app.storeStatusProvider().message().isEmpty(); }));
    EXPECT_EQ(app.storeStatusProvider().message(),
              "Не удалось открыть базу настроек (файл базы повреждён): настройки и недавние подключения не "
              "загружены. Файл оставлен как есть.");
    providers.reset();
    EXPECT_EQ(contents(appDb()), damaged);
}

}  // namespace storefailure
