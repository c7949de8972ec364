// The picture cache against hostile picture servers of its own on 127.0.0.1: a body without end
// is read no further than one buffer past the download limit, and a download that trickles in
// ends at its overall time limit, whatever the pace of its bytes.
#include "fake_pictures/fake_picture_server.h"
#include "fake_pictures/flooding_http_server.h"
#include "images/picture_cache.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Answer {
    QImage picture;
    QString error;
};

// Runs the event loop until the fetch answers; none when the guard ran out first.
std::optional<Answer> fetch(PictureCache& cache, const QUrl& address, int guardMs) {
    std::optional<Answer> answer;
    cache.fetch(address, 0, nullptr, [&answer](const QImage& picture, const QString& error) {
        answer = Answer{picture, error};
    });
    QDeadlineTimer guard(guardMs);
    while (!answer && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return answer;
}

}  // namespace

TEST(PictureCacheLimits, ABodyWithoutEndIsReadNoFurtherThanOneBufferPastTheLimit) {
    FloodingHttpServer server;
    PictureCache cache;
    cache.setDownloadLimit(1024 * 1024);
    const std::optional<Answer> answer = fetch(cache, QUrl(server.base() + QStringLiteral("/endless.png")), 60000);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->picture.isNull());
    EXPECT_EQ(answer->error, QStringLiteral("Картинка слишком большая"));
    // The client stopped taking bytes: what the server could hand over is the limit, the read
    // buffer and what the system's socket buffers hold, not what it kept sending meanwhile.
    QDeadlineTimer guard(10000);
    while (server.finished() < 1 && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(server.finished(), 1);
    EXPECT_LT(server.sent(), 1024 * 1024 + 256 * 1024 + FloodingHttpServer::heldBetweenEnds());
}

TEST(PictureCacheLimits, ADownloadTricklingInEndsAtItsOverallTimeLimit) {
    FakePictureServer server;
    // A byte every 100 ms: each byte would restart a limit on silence.
    server.putDripping(QStringLiteral("/slow.png"), FakePictureServer::png(QSize(64, 64)), 100);
    PictureCache cache;
    cache.setTransferLimit(1500);
    const std::optional<Answer> answer = fetch(cache, server.address(QStringLiteral("/slow.png")), 30000);
    ASSERT_TRUE(answer) << "the download never ended";
    EXPECT_TRUE(answer->picture.isNull());
    EXPECT_EQ(answer->error, QStringLiteral("Картинка не загрузилась вовремя"));
    EXPECT_EQ(PictureCache::defaultTransferLimitMs, 30000);

    // A picture that comes in time is kept as always.
    server.put(QStringLiteral("/quick.png"), FakePictureServer::png(QSize(64, 64)));
    const std::optional<Answer> quick = fetch(cache, server.address(QStringLiteral("/quick.png")), 30000);
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->error, QString());
    EXPECT_EQ(quick->picture.size(), QSize(64, 64));
}
