// The store of the own uploads over the image client, against the fake service on 127.0.0.1 and
// real database files.
#include "images/image_uploads.h"
#include "core/proto/messages.h"
#include "fake_image_service.h"
#include "images/image_crypto.h"
#include "images/image_error.h"
#include "store/app_database.h"
#include "store/tables/config_blobs_companion.h"
#include "store/tables/config_blobs_table.h"
#include "store/tables/private_key_vault.h"
#include "store/tables/setting_keys.h"
#include "support/memory_secret_store.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QByteArray uploadsNodePrivate =
    QByteArray::fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
const QByteArray uploadsServicePrivate =
    QByteArray::fromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
const QByteArray uploadsLabel = "0123456789abcdefghijkl";
// Appears in the X-Node header as "!1a2b3c4d".
constexpr quint32 ownNum = 0x1A2B3C4Du;
// The text of ImageError::noNodeKey(), repeated here word for word; the two must change together.
const QString noKey = QStringLiteral("Нет ключа ноды — подключитесь к своей ноде");

// Runs the event loop until the future is done and returns its value. A stored exception is thrown
// again from here, so a test that awaits a failing call fails without a further check. For a
// future without a value it just waits.
template <class T>
T await(QFuture<T> future) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// The text of the ImageError a future failed with; none when it succeeded or failed otherwise.
template <class T>
std::optional<QString> imageError(QFuture<T> future) {
    // Here none does mean success: a failure of another type gives a marker text, which shows up
    // in a comparison. A bare has_value() is true for both kinds of failure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
    try {
        future.waitForFinished();
    } catch (const ImageError& e) {
        return e.text();
    } catch (...) {
        return QStringLiteral("(other failure)");
    }
    return std::nullopt;
}

// One stored or answered upload record as JSON. The arguments fill the places in the order id,
// token, expiry, unlike the parameters, where the token stands last to have a default. A single
// arg() call fills all the places in one pass, so a percent sign inside a value is left alone.
QByteArray record(const QString& id, const QString& expires, const QString& token = QStringLiteral("dt")) {
    return QStringLiteral(R"({"id":"%1","url":"https://img.test/%1","delete_token":"%2","expires_at":"%3"})")
        .arg(id, token, expires)
        .toUtf8();
}

FakeImageService::Reply uploadsAnswer(int status, const QByteArray& body = "{}") {
    FakeImageService::Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// Joins the store of own uploads with two real database files: appDb holds the list as one setting
// and nodeDb holds the radio's configuration with the private key. The members below are switches
// that the handler and the sources read at the time of each call, so a test can change them after
// SetUp.
class ImageUploadsTest : public TempDirTest {
protected:
    void SetUp() override {
        appDb = AppDatabase::onFile(path(QStringLiteral("durazodaze.sqlite")));
        appDb->privateKeys().setStore(std::make_shared<MemorySecretStore>());
        nodeDb = AppDatabase::onFile(path(QStringLiteral("node_1.sqlite")), appDb.get());
        // Uploads get numbered ids: the first is "New1abc". The tenth would be "New10abc", eight
        // characters long and no longer a valid image id, so a test should stay below ten uploads.
        // Other requests are answered 200, except deletes, which get deleteStatus.
        service.setHandler([this](const FakeImageService::Request& request) {
            if (request.method == "POST" && request.path == "/api/v1/upload")
                return uploadsAnswer(
                    201, record(QStringLiteral("New%1abc").arg(++uploaded), QStringLiteral("2030-01-01T00:00:00Z")));
            if (request.method == "DELETE") return uploadsAnswer(deleteStatus);
            return uploadsAnswer(200);
        });
        ImageUploads::Sources sources;
        // The lambdas capture the fixture and look at its members when called, so a new radio
        // number, database or time takes effect without building a new ImageUploads.
        sources.ownNodeNum = [this] { return radioNum; };
        sources.database = [this]() -> AppDatabase& { return *nodeDb; };
        sources.storedList = [this] { return appDb->getSetting(QString(SettingKeys::imagesUploads)); };
        sources.storeList = [this](const QString& text) {
            // A write whose work is dropped without an outcome, as by a database being closed.
            if (dropWrites) return QPromise<void>().future();
            return appDb->setSetting(QString(SettingKeys::imagesUploads), text);
        };
        sources.now = [this] { return now; };
        // Gets the public half of the service's key; the client needs no more than that to sign.
        ImageUploader uploader(service.base(), *ImageCrypto::x25519PublicKey(uploadsServicePrivate), &client,
                               uploadsLabel);
        uploads = std::make_unique<ImageUploads>(uploader, sources);
    }

    // Stores the key the way ImageUploads has to find it: inside a serialized Config message under
    // the key of the security section. The length is not checked here, so tests can store short
    // and empty keys. A second call replaces the first value.
    void storeKey(const QByteArray& key) {
        durazodaze::Config config;
        config.mutable_security()->set_private_key(key.toStdString());
        const std::string bytes = config.SerializeAsString();
        await(nodeDb->configBlobs().upsert(ConfigBlobsCompanion::insert(
            ConfigBlobsTable::securityKey(), QByteArray::fromStdString(bytes), QDateTime::currentDateTime())));
    }

    // Reads the setting directly and not through the ImageUploads under test, so the checks see
    // what was really written.
    std::optional<QString> stored() { return await(appDb->getSetting(QString(SettingKeys::imagesUploads))); }
    void store(const QString& text) { await(appDb->setSetting(QString(SettingKeys::imagesUploads), text)); }
    // Goes through readList, which leaves out damaged entries, so these are the ids of the
    // readable ones, in stored order.
    QStringList storedIds() {
        QStringList ids;
        for (const UploadedImage& image : ImageUploads::readList(stored())) ids.append(image.id());
        return ids;
    }
    int requestsTo(const QByteArray& method) const {
        int n = 0;
        for (const auto& r : service.requests()) n += r.method == method;
        return n;
    }

    FakeImageService service;
    QNetworkAccessManager client;
    // Destruction runs from the last member to the first. So uploads goes before the databases
    // that its sources use, and nodeDb goes before appDb, to which it was given a plain pointer.
    std::unique_ptr<AppDatabase> appDb;
    std::unique_ptr<AppDatabase> nodeDb;
    std::unique_ptr<ImageUploads> uploads;
    // None means that no radio is known.
    std::optional<quint32> radioNum = ownNum;
    // Before the expiry in 2030 that the handler gives its records, so a save keeps them unless a
    // test moves the clock.
    QDateTime now = QDateTime(QDate(2029, 6, 1), QTime(12, 0), Qt::UTC);
    int uploaded = 0;
    int deleteStatus = 200;
    // The source then returns the future of a QPromise that is destroyed unfinished. Qt cancels
    // such a future: it finishes with neither a value nor an exception.
    bool dropWrites = false;
};

// The limit is inclusive: maxImageBytes bytes are sent and recorded, one more is refused. The
// count of requests stays at one through both refusals, for bytes and for a file.
TEST_F(ImageUploadsTest, TenMebibytesGoOneByteMoreIsRefusedWithoutARequest) {
    storeKey(uploadsNodePrivate);
    const UploadedImage image = await(uploads->upload(QByteArray(ImageUploads::maxImageBytes, 'x')));
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests().front().body.size(), ImageUploads::maxImageBytes);
    EXPECT_EQ(service.requests().front().header("X-Node"), QByteArray("!1a2b3c4d"));
    EXPECT_EQ(storedIds(), QStringList{image.id()});
    EXPECT_EQ(await(uploads->own(image.id())), image);

    EXPECT_EQ(imageError(uploads->upload(QByteArray(ImageUploads::maxImageBytes + 1, 'x'))),
              QStringLiteral("Картинка больше 10 МБ"));
    // A file is measured before it is read.
    QFile big(path(QStringLiteral("big.png")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Gives the file its size without writing the bytes one by one.
    ASSERT_TRUE(big.resize(ImageUploads::maxImageBytes + 1));
    big.close();
    EXPECT_EQ(imageError(uploads->uploadFile(big.fileName())), QStringLiteral("Картинка больше 10 МБ"));
    EXPECT_EQ(service.requests().size(), 1);

    QFile small(path(QStringLiteral("small.png")));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write("picture");
    small.close();
    await(uploads->uploadFile(small.fileName()));
    EXPECT_EQ(service.requests().back().body, QByteArray("picture"));
    // Any kind of failure satisfies this check, as imageError returns a text for each.
    EXPECT_TRUE(imageError(uploads->uploadFile(path(QStringLiteral("missing.png")))).has_value());
}

// Upload and report have to be signed, so they need a radio number and a usable key. Delete needs
// the stored token alone and must still work once the radio is gone.
TEST_F(ImageUploadsTest, WithoutTheOwnKeyUploadAndReportFailButDeleteWorks) {
    store(QString::fromUtf8("[" + record(QStringLiteral("Old1abc"), QStringLiteral("2030-01-01T00:00:00Z")) + "]"));
    struct Case {
        const char* name;
        std::optional<quint32> radio;
        std::optional<QByteArray> key;  // none: no stored security section
    } const cases[] = {
        {"no radio", std::nullopt, uploadsNodePrivate},
        {"no security section", ownNum, std::nullopt},
        {"short key", ownNum, uploadsNodePrivate.left(31)},
        {"empty key", ownNum, QByteArray()},
    };
    for (const Case& c : cases) {
        radioNum = c.radio;
        // Clears the section that the previous case stored. Otherwise "no security section" would
        // still find the full key of the case before it.
        await(nodeDb->configBlobs().remove({}));
        if (c.key) storeKey(*c.key);
        EXPECT_EQ(imageError(uploads->upload("img")), noKey) << c.name;
        EXPECT_EQ(imageError(uploads->report(QStringLiteral("Abc1234"), QStringLiteral("спам"))), noKey) << c.name;
    }
    EXPECT_TRUE(service.requests().isEmpty());

    // No radio is known from here on, which is the strictest setting for the delete that follows.
    radioNum.reset();
    // Dereferenced without a check: the record stored at the start must still be there after all
    // the refused calls.
    const UploadedImage old = *await(uploads->own(QStringLiteral("Old1abc")));
    await(uploads->deleteImage(old));
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests().front().header("X-Delete-Token"), QByteArray("dt"));
    EXPECT_TRUE(storedIds().isEmpty());
}

// The caller passes the id and the reason; the node number and the key come from the sources, as
// the X-Node header shows.
TEST_F(ImageUploadsTest, ReportIsSignedAsTheOwnNode) {
    storeKey(uploadsNodePrivate);
    await(uploads->report(QStringLiteral("Abc1234"), QStringLiteral("спам")));
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests().front().path, QByteArray("/api/v1/Abc1234/report"));
    EXPECT_EQ(service.requests().front().header("X-Node"), QByteArray("!1a2b3c4d"));
}

TEST_F(ImageUploadsTest, ADamagedListKeepsItsGoodEntries) {
    storeKey(uploadsNodePrivate);
    // Between two good records stand a number, an object whose id is a number, a string, and a
    // record whose date cannot be parsed. Reading must skip these one by one and not give up on
    // the whole list.
    store(QString::fromUtf8(
        "[" + record(QStringLiteral("Good1ab"), QStringLiteral("2030-01-01T00:00:00Z"), QStringLiteral("t1")) +
        ", 5, {\"id\": 3}, \"x\", " + record(QStringLiteral("Bad1abc"), QStringLiteral("soon")) + ", " +
        record(QStringLiteral("Good2ab"), QStringLiteral("2031-01-01T00:00:00Z"), QStringLiteral("t2")) + "]"));
    EXPECT_EQ(storedIds(), (QStringList{QStringLiteral("Good1ab"), QStringLiteral("Good2ab")}));
    EXPECT_EQ(await(uploads->own(QStringLiteral("Good2ab")))->deleteToken(), QStringLiteral("t2"));
    EXPECT_EQ(await(uploads->own(QStringLiteral("Bad1abc"))), std::nullopt);

    const UploadedImage added = await(uploads->upload("img"));
    // The new record goes to the end, and the good ones keep their order and survive the save.
    EXPECT_EQ(storedIds(), (QStringList{QStringLiteral("Good1ab"), QStringLiteral("Good2ab"), added.id()}));

    // A value that is no JSON array is no uploads, and the next save replaces it.
    for (const QString& damaged : {QStringLiteral("not json"), QStringLiteral("{\"id\": 1}"), QString()}) {
        store(damaged);
        EXPECT_EQ(await(uploads->own(QStringLiteral("Good1ab"))), std::nullopt);
        // The list holds just the new record afterwards, so nothing of the damaged value or of the
        // uploads from earlier rounds comes back.
        const UploadedImage next = await(uploads->upload("img"));
        EXPECT_EQ(storedIds(), QStringList{next.id()}) << damaged.toStdString();
    }
}

TEST_F(ImageUploadsTest, ExpiredEntriesGoWithTheNextSave) {
    storeKey(uploadsNodePrivate);
    store(QString::fromUtf8("[" + record(QStringLiteral("Soon123"), QStringLiteral("2029-06-02T00:00:00Z")) + "]"));
    // One day past the expiry of the stored record, but still before that of the new one, so the
    // save has one entry to drop and one to keep.
    now = QDateTime(QDate(2029, 6, 3), QTime(0, 0), Qt::UTC);
    // Still found until a save drops it.
    EXPECT_TRUE(await(uploads->own(QStringLiteral("Soon123"))).has_value());
    const UploadedImage added = await(uploads->upload("img"));
    EXPECT_EQ(await(uploads->own(QStringLiteral("Soon123"))), std::nullopt);
    EXPECT_EQ(storedIds(), QStringList{added.id()});
    // The saved form is written anew and not copied from the answer: "2030-01-01T00:00:00Z" is
    // stored as UTC with milliseconds.
    EXPECT_TRUE(stored()->contains(QStringLiteral("\"expires_at\":\"2030-01-01T00:00:00.000Z\"")));
}

TEST_F(ImageUploadsTest, DeleteOfAPictureTheServiceNoLongerHasCountsAsDone) {
    store(QString::fromUtf8("[" + record(QStringLiteral("Gone123"), QStringLiteral("2030-01-01T00:00:00Z")) + ", " +
                            record(QStringLiteral("Kept123"), QStringLiteral("2030-01-01T00:00:00Z")) + "]"));
    // The service answers 404, which the client takes as done, so the record must leave the list;
    // the second record shows that no other entry goes with it.
    deleteStatus = 404;
    await(uploads->deleteImage(*await(uploads->own(QStringLiteral("Gone123")))));
    EXPECT_EQ(storedIds(), QStringList{QStringLiteral("Kept123")});

    // A refused delete leaves the list as it was.
    deleteStatus = 500;
    // The picture may still exist after a 500. Dropping its record would lose the token needed to
    // try again.
    EXPECT_TRUE(imageError(uploads->deleteImage(*await(uploads->own(QStringLiteral("Kept123"))))).has_value());
    EXPECT_EQ(storedIds(), QStringList{QStringLiteral("Kept123")});
}

// The list is a single setting, so every change reads it, edits it and writes it back whole. If
// two changes read the same old list, the later write would undo the earlier one.
TEST_F(ImageUploadsTest, OverlappingChangesLoseNoRecord) {
    storeKey(uploadsNodePrivate);
    store(QString::fromUtf8("[" + record(QStringLiteral("First12"), QStringLiteral("2030-01-01T00:00:00Z")) + ", " +
                            record(QStringLiteral("Second1"), QStringLiteral("2030-01-01T00:00:00Z")) + "]"));
    const UploadedImage first = *await(uploads->own(QStringLiteral("First12")));
    // All three are started before any is awaited, so their requests and list changes can overlap.
    QFuture<UploadedImage> a = uploads->upload("a");
    QFuture<void> gone = uploads->deleteImage(first);
    QFuture<UploadedImage> b = uploads->upload("b");
    const QString idA = await(a).id();
    await(gone);
    const QString idB = await(b).id();
    QStringList ids = storedIds();
    // The two uploads may finish in either order, so both lists are sorted before they are
    // compared.
    ids.sort();
    QStringList expected{QStringLiteral("Second1"), idA, idB};
    expected.sort();
    EXPECT_EQ(ids, expected);
}

// A cancelled write carries no exception, so it could pass for a success. It has to become an
// error, or the caller would believe that the list was saved.
TEST_F(ImageUploadsTest, AListWriteDroppedWithoutAnOutcomeFailsAsInterrupted) {
    storeKey(uploadsNodePrivate);
    store(QString::fromUtf8("[" + record(QStringLiteral("First12"), QStringLiteral("2030-01-01T00:00:00Z")) + "]"));
    const UploadedImage first = *await(uploads->own(QStringLiteral("First12")));
    dropWrites = true;
    EXPECT_EQ(imageError(uploads->deleteImage(first)), QStringLiteral("операция прервана"));
    // The service did accept this upload; it fails because its record could not be saved.
    EXPECT_EQ(imageError(uploads->upload("a")), QStringLiteral("операция прервана"));
    // Neither change reached the database: the deleted picture is still listed and the new one is
    // not.
    EXPECT_EQ(storedIds(), QStringList{QStringLiteral("First12")});
}

// This limit belongs to ImageUploads and has its own text, unlike the one of the uploader's
// request limit, so the two timeouts can be told apart.
TEST_F(ImageUploadsTest, AnUploadOverItsTimeLimitIsReportedAsSuch) {
    storeKey(uploadsNodePrivate);
    service.setHandler([](const FakeImageService::Request&) {
        FakeImageService::Reply reply;
        reply.stall = true;
        return reply;
    });
    uploads->setUploadLimit(std::chrono::milliseconds(200));
    EXPECT_EQ(imageError(uploads->upload("img")), QStringLiteral("Сервис не ответил вовремя"));
}

// The caller's wait and the request itself end separately. The caller hears of a timeout after 100
// ms, the answer comes at about 600 ms, and its record with the delete token must still be saved,
// or the picture could not be deleted later.
TEST_F(ImageUploadsTest, AnUploadThatCompletesAfterItsLimitIsStillRecorded) {
    storeKey(uploadsNodePrivate);
    service.setHandler([](const FakeImageService::Request&) {
        FakeImageService::Reply reply =
            uploadsAnswer(201, record(QStringLiteral("Late123"), QStringLiteral("2030-01-01T00:00:00Z")));
        reply.delayMs = 600;
        return reply;
    });
    uploads->setUploadLimit(std::chrono::milliseconds(100));
    EXPECT_EQ(imageError(uploads->upload("img")), QStringLiteral("Сервис не ответил вовремя"));
    // The future has already failed, so the test has to watch the database itself until the late
    // record appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedIds() == QStringList{QStringLiteral("Late123")}; }, 20000));
}

}  // namespace
