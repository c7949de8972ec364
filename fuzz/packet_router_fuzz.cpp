// Frames from the radio through the packet router into an in-memory node database: whatever the
// frames hold, the batch completes (a frame that cannot be stored is reported as that frame's
// failure, nothing escapes) and no stored configuration section keeps a private key.
//
// Input: a sequence of frames, each a two-byte big-endian length and that many bytes of a
// FromRadio message; a record that does not parse is left out.
#include "core/proto/messages.h"
#include "fuzz_check.h"
#include "mesh/packet_router.h"
#include "store/app_database.h"
#include "store/schema/schema_migration.h"
#include "store/sql/database.h"
#include "store/sql/sql_connection.h"
#include "store/tables/private_key_vault.h"
#include "support/memory_secret_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFuture>

#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<AppDatabase> memoryDatabase(AppDatabase* appDb) {
    Database::Options options;
    options.path = QStringLiteral(":memory:");
    options.thread = Database::Thread::caller;
    options.onOpen = &SchemaMigration::openCheck;
    options.liveQueryInterval = std::chrono::milliseconds(0);
    return std::make_unique<AppDatabase>(std::make_unique<Database>(std::move(options)), appDb);
}

QList<durazodaze::FromRadio> framesOf(const uint8_t* data, size_t size) {
    QList<durazodaze::FromRadio> frames;
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = size_t(data[at]) << 8 | size_t(data[at + 1]);
        at += 2;
        const size_t taken = std::min(length, size - at);
        durazodaze::FromRadio frame;
        if (frame.ParseFromArray(data + at, int(taken))) frames.append(frame);
        at += taken;
    }
    return frames;
}

// A stored section that reads as a configuration section must carry no private key.
bool holdsPrivateKey(const QByteArray& bytes) {
    durazodaze::Config config;
    return config.ParseFromArray(bytes.constData(), int(bytes.size())) && config.has_security() &&
           !config.security().private_key().empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "packet_router_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;

    const QList<durazodaze::FromRadio> frames = framesOf(data, size);
    if (frames.isEmpty()) return 0;

    auto secrets = std::make_shared<MemorySecretStore>();
    std::unique_ptr<AppDatabase> appDb = memoryDatabase(nullptr);
    appDb->privateKeys().setStore(secrets);
    std::unique_ptr<AppDatabase> nodeDb = memoryDatabase(appDb.get());
    {
        PacketRouter router(*nodeDb, nullptr, [] { return QDateTime::fromSecsSinceEpoch(1'700'000'000); });
        QFuture<QList<FrameFailure>> done = router.handleBatch(frames);
        while (!done.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents);
        try {
            done.result();
        } catch (...) {
            FUZZ_CHECK(!"the batch failed as a whole");
        }
    }
    // Only the "config." rows are configuration sections; the others (ringtone, canned messages,
    // module sections) are other data whose bytes may happen to read as one.
    const QList<SqlRow> blobs = nodeDb->runSync([](SqlConnection& c) {
        return c.query(QStringLiteral("SELECT data FROM config_blobs WHERE key LIKE 'config.%'"));
    });
    for (const SqlRow& row : blobs) FUZZ_CHECK(!holdsPrivateKey(row.value(u"data").toByteArray()));
    // Let the secure store's queued work finish before the handles go.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
}
