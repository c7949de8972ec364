// The image service client against a fake service on 127.0.0.1.
#include "images/image_uploader.h"
#include "fake_image_service.h"
#include "images/image_crypto.h"
#include "images/image_error.h"
#include "images/image_format_error.h"
#include "images/image_network_error.h"
#include "images/image_service_settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QByteArray nodePrivate = QByteArray::fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
const QByteArray servicePrivate =
    QByteArray::fromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
// Computed from servicePrivate during static initialisation, which within one file follows the
// order of definition, so it must stay below that line.
const QByteArray servicePublic = *ImageCrypto::x25519PublicKey(servicePrivate);
// Goes into the key derivation on both sides: the uploader gets it in its constructor and
// expectSignedBy passes it to hkdfSha256. A different label on either side gives a different key
// and a signature that does not match.
const QByteArray label = "0123456789abcdefghijkl";
constexpr quint32 nodeNum = 0x1A2B3C4Du;
constexpr qint64 now = 1712345678;

// Waits up to 10 seconds while the event loop runs. The fake service and the network client live
// in this same thread, so a blocking wait would keep the answer from ever coming. False means the
// time ran out.
template <typename T>
bool settle(const QFuture<T>& future) {
    return QTest::qWaitFor([&] { return future.isFinished(); }, 10000);
}

// The failure a settled future carries, when it is of type E.
template <typename E, typename T>
std::optional<E> failureOf(QFuture<T> future) {
    // The result is none in three cases: the future did not settle, it succeeded, or it failed
    // with another type. A test that needs to tell them apart has to check more than has_value().
    if (!settle(future)) return std::nullopt;
    try {
        // Throws the stored exception again, which for a void future is the one way to see it, as
        // there is no result to read.
        future.waitForFinished();
        if constexpr (!std::is_void_v<T>) future.result();
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// True for a future that finished without an exception; one that is still running after the wait
// counts as failed.
template <typename T>
bool succeeded(QFuture<T> future) {
    if (!settle(future)) return false;
    try {
        future.waitForFinished();
        return true;
    } catch (...) {
        return false;
    }
}

FakeImageService::Reply answer(int status, const QByteArray& body) {
    FakeImageService::Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// Points an uploader at a fake service on this machine. The clock is fixed to `now`, so the X-Ts
// header and the signature over it can be computed beforehand.
class ImageUploaderTest : public ::testing::Test {
protected:
    ImageUploaderTest() : uploader(service.base(), servicePublic, &client, label) {
        uploader.setClock([] { return now; });
    }

    // Checks a signed request the way the service does: with its own private key and the node's
    // public key, over the body it received.
    static void expectSignedBy(const FakeImageService::Request& request, quint32 node) {
        // Eight lower-case hex digits after "!", padded with zeros: 0x1A2B3C4D is "!1a2b3c4d" and
        // node 1 is "!00000001".
        const QByteArray nodeId = "!" + QByteArray::number(node, 16).rightJustified(8, '0');
        EXPECT_EQ(request.header("X-Node"), nodeId);
        EXPECT_EQ(request.header("X-Ts"), QByteArray::number(now));
        // Hashed over the body as received, so a change of the bytes on the way would fail here.
        EXPECT_EQ(request.header("X-Sha256"), ImageCrypto::sha256(request.body)->toHex());
        // The client gets this secret from the node's private key and the service's public key;
        // here it comes from the opposite halves, as the service would do it. The two agree by the
        // X25519 exchange.
        const QByteArray secret =
            *ImageCrypto::x25519SharedSecret(servicePrivate, *ImageCrypto::x25519PublicKey(nodePrivate));
        const QByteArray key = *ImageCrypto::hkdfSha256(secret, QByteArray(), label, 32);
        // Four lines with no newline at the end, for example "v1", "!1a2b3c4d", "1712345678" and
        // the hash in hex. The body is covered through its hash, and the node and the time are
        // covered directly.
        const QByteArray text =
            "v1\n" + request.header("X-Node") + '\n' + request.header("X-Ts") + '\n' + request.header("X-Sha256");
        EXPECT_EQ(request.header("X-Sig"), ImageCrypto::hmacSha256(key, text)->toHex());
    }

    // The order matters: the constructor passes service.base() and &client to the uploader, so
    // both must be declared, and so built, before it. They are also destroyed after it.
    FakeImageService service;
    QNetworkAccessManager client;
    ImageUploader uploader;
};

// Follows one upload both ways: the bytes, headers and signature as the service got them, and the
// record read from its answer.
TEST_F(ImageUploaderTest, UploadSendsSignedBytesAndReadsTheRecord) {
    service.setHandler([](const FakeImageService::Request&) {
        return answer(201, R"({"id":"Ab3dE9z","url":"https://img.test/Ab3dE9z","delete_token":"dt-1",)"
                           R"("expires_at":"2024-06-01T02:00:00+02:00","size":1234})");
    });
    // The length 16 is given because the literal holds zero bytes, at the first of which a plain C
    // string would end. The 3000 bytes of 0xff are not valid UTF-8, so a detour through text would
    // damage the body.
    const QByteArray image = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(3000, '\xff');
    QFuture<UploadedImage> future = uploader.upload(image, nodeNum, nodePrivate);
    ASSERT_TRUE(settle(future));
    const UploadedImage uploaded = future.result();
    EXPECT_EQ(uploaded.id(), "Ab3dE9z");
    EXPECT_EQ(uploaded.url(), "https://img.test/Ab3dE9z");
    EXPECT_EQ(uploaded.deleteToken(), "dt-1");
    // 02:00 at an offset of +02:00 is midnight UTC, so the offset has to be applied and not just
    // cut off.
    EXPECT_EQ(uploaded.expiresAt(), QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC));

    ASSERT_EQ(service.requests().size(), 1);
    const FakeImageService::Request& request = service.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/v1/upload");
    EXPECT_EQ(request.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(request.body, image);
    // The delete token belongs to delete requests, and an upload must not send that header.
    EXPECT_TRUE(request.header("X-Delete-Token").isEmpty());
    expectSignedBy(request, nodeNum);
}

TEST_F(ImageUploaderTest, PathsResolveAgainstTheBaseFolder) {
    // The base ends in a slash, so a relative "api/v1/..." is added below /svc/images/. A path
    // with a leading slash would drop that folder, and a base without the final slash would lose
    // "images".
    ImageUploader nested(service.base().resolved(QUrl("svc/images/")), servicePublic, &client, label);
    service.setHandler([](const FakeImageService::Request&) { return answer(200, "{}"); });
    EXPECT_TRUE(succeeded(nested.deleteImage("abcDEF1", "token")));
    EXPECT_TRUE(succeeded(nested.report("abcDEF1", "", 1, nodePrivate)));
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(service.requests()[0].path, "/svc/images/api/v1/abcDEF1");
    EXPECT_EQ(service.requests()[1].path, "/svc/images/api/v1/abcDEF1/report");
}

// Runs answers other than 201 through upload(). The client must turn each into an ImageError whose
// text and code follow the rules of ImageError::fromResponse.
TEST_F(ImageUploaderTest, UploadRefusalsCarryTheServiceError) {
    struct Case {
        int status;
        QByteArray body;
        const char* text;
        std::optional<QString> code;
    };
    const Case cases[] = {
        // Only 201 is success: a 200 with a good record is still a refusal.
        {200, R"({"id":"Ab3dE9z","url":"u","delete_token":"t","expires_at":"2024-06-01T00:00:00Z"})",
         "сервер ответил 200", std::nullopt},
        {429, R"({"error":"rate_limited"})", "Слишком часто, попробуйте позже", "rate_limited"},
        {401, R"({"error":"bad_signature","detail":"hmac mismatch"})",
         "Подпись не принята — ключ ноды изменился? Попробуйте позже", "bad_signature"},
        {500, "Internal Server Error", "сервер ответил 500", std::nullopt},
        {400, R"({"error":"weird_thing","detail":"Что-то странное"})", "Что-то странное", "weird_thing"},
        // A redirect is not followed: the signed request goes nowhere else.
        {302, "", "сервер ответил 302", std::nullopt},
    };
    for (const Case& c : cases) {
        // The handler holds the loop's case by reference. That works because failureOf waits for
        // the upload before the loop moves on and sets the next handler.
        service.setHandler([&](const FakeImageService::Request&) {
            FakeImageService::Reply reply = answer(c.status, c.body);
            // The target is the fake service itself, so a followed redirect would arrive here as a
            // second request.
            if (c.status == 302) reply.headers.append({"Location", service.base().toEncoded() + "elsewhere"});
            return reply;
        });
        // The list of requests grows over all the cases, so each case compares with the count it
        // started from.
        const qsizetype before = service.requests().size();
        const auto error = failureOf<ImageError>(uploader.upload("img", nodeNum, nodePrivate));
        ASSERT_TRUE(error.has_value()) << c.status;
        EXPECT_EQ(error->detail(), QString::fromUtf8(c.text)) << c.status;
        EXPECT_EQ(error->error(), c.code) << c.status;
        EXPECT_EQ(service.requests().size(), before + 1) << c.status;
    }
}

// The status is 201 each time, so the status check passes and reading the record has to fail: text
// that is no JSON, an array, a record without url, and a date that cannot be parsed. The failure
// has its own type, ImageFormatError, as the service refused nothing.
TEST_F(ImageUploaderTest, MalformedSuccessAnswerIsADecodingFailure) {
    const QByteArray bodies[] = {
        "created",
        R"(["Ab3dE9z"])",
        R"({"id":"Ab3dE9z","delete_token":"t","expires_at":"2024-06-01T00:00:00Z"})",
        R"({"id":"Ab3dE9z","url":"u","delete_token":"t","expires_at":"soon"})",
    };
    for (const QByteArray& body : bodies) {
        service.setHandler([&](const FakeImageService::Request&) { return answer(201, body); });
        EXPECT_TRUE(failureOf<ImageFormatError>(uploader.upload("img", nodeNum, nodePrivate)).has_value())
            << body.constData();
    }
}

TEST_F(ImageUploaderTest, ReportSendsSignedReason) {
    service.setHandler([](const FakeImageService::Request&) { return answer(200, "{}"); });
    // The quotes and Cyrillic letters in the reason check the JSON escaping and encoding. The node
    // number is above the largest signed 32-bit value, so treating it as signed would spoil
    // "!deadbeef".
    EXPECT_TRUE(succeeded(uploader.report("Zz9Yy8X", "Спам \"и\" реклама", 0xDEADBEEFu, nodePrivate)));
    ASSERT_EQ(service.requests().size(), 1);
    const FakeImageService::Request& request = service.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/v1/Zz9Yy8X/report");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // The body holds the reason and nothing else; the node's number travels in the signed headers.
    EXPECT_EQ(body.keys(), QStringList{"reason"});
    EXPECT_EQ(body.value("reason").toString(), QString::fromUtf8("Спам \"и\" реклама"));
    expectSignedBy(request, 0xDEADBEEFu);

    // Only 200 is success for a report.
    service.setHandler([](const FakeImageService::Request&) { return answer(404, R"({"error":"not_found"})"); });
    // Unlike a delete, a report about a picture that is gone fails, as nothing was reported.
    const auto error = failureOf<ImageError>(uploader.report("Zz9Yy8X", "x", 1, nodePrivate));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->detail(), "Картинки уже нет");
}

// A delete is proved by its token and not by a signature. Deleting twice must succeed both times,
// since after a 404 the picture is gone, which is what the caller wanted.
TEST_F(ImageUploaderTest, DeleteCarriesTheTokenAndTreatsGoneAsDone) {
    bool gone = false;
    // The first call answers 200 and sets the flag, later ones answer 404. The flag is a local
    // held by reference, so this handler is for use within the test.
    service.setHandler([&](const FakeImageService::Request&) {
        if (gone) return answer(404, R"({"error":"not_found"})");
        gone = true;
        return answer(200, "{}");
    });
    EXPECT_TRUE(succeeded(uploader.deleteImage("Ab3dE9z", "dt-1")));
    EXPECT_TRUE(succeeded(uploader.deleteImage("Ab3dE9z", "dt-1")));
    ASSERT_EQ(service.requests().size(), 2);
    for (const FakeImageService::Request& request : service.requests()) {
        EXPECT_EQ(request.method, "DELETE");
        EXPECT_EQ(request.path, "/api/v1/Ab3dE9z");
        EXPECT_EQ(request.header("X-Delete-Token"), "dt-1");
        EXPECT_TRUE(request.body.isEmpty());
        // deleteImage takes no node number or key, so there is nothing to sign with.
        EXPECT_TRUE(request.header("X-Sig").isEmpty());
    }

    // Other refusals still fail: a 403 does not mean that the picture is gone.
    service.setHandler([](const FakeImageService::Request&) { return answer(403, R"({"error":"banned"})"); });
    const auto error = failureOf<ImageError>(uploader.deleteImage("Ab3dE9z", "dt-1"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->error(), QString("banned"));
}

// Ids become part of the path and tokens become a header value, so both are checked before a
// request is built. The handler would answer 200, so a failure here has to come from the client's
// own check.
TEST_F(ImageUploaderTest, DamagedIdsAndTokensNeverReachTheService) {
    service.setHandler([](const FakeImageService::Request&) { return answer(200, "{}"); });
    // Several of these have the right length of seven, such as "Ab3d/9z", "Ab3d%2F" and "Ab3dЁ9z",
    // so a check of the length alone would let them through and the slash or question mark would
    // change the address.
    const QString badIds[] = {"",        "abc",     "Ab3dE9zz", "../etc",  "Ab3d/9z", "Ab3d%2F",
                              "Ab3d?9z", "Ab3dЁ9z", "Ab3d 9z",  "Ab3d#9z", "Ab3d\n9z"};
    for (const QString& id : badIds) {
        const auto reportError = failureOf<ImageError>(uploader.report(id, "spam", nodeNum, nodePrivate));
        ASSERT_TRUE(reportError.has_value()) << id.toStdString();
        EXPECT_EQ(reportError->detail(), ImageError::badImageReference().detail());
        EXPECT_TRUE(failureOf<ImageError>(uploader.deleteImage(id, "token")).has_value()) << id.toStdString();
    }
    // A token with a line break could add a header of its own to the request, as the second one
    // tries to.
    const QString badTokens[] = {"", "tok\r\nX-Evil: 1", "tok en", "токен"};
    for (const QString& token : badTokens)
        EXPECT_TRUE(failureOf<ImageError>(uploader.deleteImage("Ab3dE9z", token)).has_value()) << token.toStdString();
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(ImageUploaderTest, UnusableNodeKeyFailsBeforeSending) {
    // Keys of 0, 31 and 33 bytes: one byte too few or too many is refused just like no key at all.
    for (const QByteArray& key : {QByteArray(), nodePrivate.left(31), nodePrivate + 'x'}) {
        const auto upload = failureOf<ImageError>(uploader.upload("img", nodeNum, key));
        ASSERT_TRUE(upload.has_value());
        EXPECT_EQ(upload->detail(), "Нет ключа ноды — подключитесь к своей ноде");
        EXPECT_TRUE(failureOf<ImageError>(uploader.report("Ab3dE9z", "r", nodeNum, key)).has_value());
    }
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(ImageUploaderTest, StalledServiceRunsOutOfTime) {
    service.setHandler([](const FakeImageService::Request&) {
        FakeImageService::Reply reply;
        reply.stall = true;
        return reply;
    });
    // Long enough for each request to reach the service on a loaded machine (the count below says
    // they all did), so the time runs out on the stall and not before the request was sent.
    uploader.setRequestLimit(std::chrono::milliseconds(1000));
    const QString text = "Сервис картинок не отвечает — проверьте интернет";
    // The elements are evaluated in order and failureOf waits for each, so the three requests run
    // one after another and take about three seconds. The limit must stay well below the 10
    // seconds that settle allows.
    const std::optional<ImageError> errors[] = {
        failureOf<ImageError>(uploader.upload("img", nodeNum, nodePrivate)),
        failureOf<ImageError>(uploader.report("Ab3dE9z", "r", nodeNum, nodePrivate)),
        failureOf<ImageError>(uploader.deleteImage("Ab3dE9z", "dt")),
    };
    for (const auto& error : errors) {
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->detail(), text);
        // No answer came, so there is no service code; this sets a timeout apart from a refusal.
        EXPECT_FALSE(error->error().has_value());
    }
    EXPECT_EQ(service.requests().size(), 3);
}

TEST_F(ImageUploaderTest, NoAnswerAtAllIsTheClientsNetworkError) {
    // Listening and closing again gives a port that was free a moment ago, so connecting to it is
    // refused at once and the test need not guess a number.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    ImageUploader nowhere(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), servicePublic, &client, label);
    const auto error = failureOf<ImageNetworkError>(nowhere.upload("img", nodeNum, nodePrivate));
    ASSERT_TRUE(error.has_value());
    // The connection failed before any HTTP status, so the error is an ImageNetworkError that
    // keeps Qt's own code.
    EXPECT_EQ(error->code(), QNetworkReply::ConnectionRefusedError);
    EXPECT_FALSE(error->text().isEmpty());
}

TEST(ImageUploaderSettings, FollowsTheBuild) {
    QNetworkAccessManager client;
    const std::optional<ImageUploader> uploader = ImageUploader::fromEnvironment(&client);
    // The settings are fixed when the program is built. Without a base address there must be no
    // uploader at all; with one, the address must be https and the key must decode to 32 bytes.
    if (QByteArray(ImageServiceSettings::base).isEmpty()) {
        EXPECT_FALSE(uploader.has_value());
        return;
    }
    ASSERT_TRUE(uploader.has_value());
    EXPECT_EQ(uploader->base().toString(), QString::fromLatin1(ImageServiceSettings::base));
    EXPECT_EQ(uploader->base().scheme(), "https");
    EXPECT_EQ(uploader->servicePublicKey(), QByteArray::fromBase64(ImageServiceSettings::publicKeyBase64));
    EXPECT_EQ(uploader->servicePublicKey().size(), 32);
    EXPECT_EQ(uploader->client(), &client);
}

// The rule is exactly seven ASCII letters or digits. The underscore, the Cyrillic letter and the
// foreign digit each stand in an id of seven characters, so it is the character check that has to
// refuse them.
TEST(ImageUploaderIds, SevenLettersOrDigits) {
    EXPECT_TRUE(ImageUploader::isImageId("Ab3dE9z"));
    EXPECT_TRUE(ImageUploader::isImageId("0000000"));
    EXPECT_FALSE(ImageUploader::isImageId("Ab3dE9"));
    EXPECT_FALSE(ImageUploader::isImageId("Ab3dE9_"));
    EXPECT_FALSE(ImageUploader::isImageId("Ab3dE9\u0417"));
    // The two bytes decode to one character that Unicode counts as a decimal digit, so
    // QChar::isDigit() would accept it.
    EXPECT_FALSE(ImageUploader::isImageId(QString::fromUtf8("Ab3dE9\xd9\xa3")));  // Arabic-Indic digit three
}

}  // namespace
