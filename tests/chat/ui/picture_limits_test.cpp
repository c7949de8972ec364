// The picture cache's caps on a picture from the network, by their values and with its own
// defaults: a picture is decoded whole up to 32 MiB pixels (8192 × 4096) and for a thumbnail up
// to 24 000 000 pixels. The pictures are small downloads (plain colour compresses well), far
// under the 32 MiB download cap, so only the pixel caps can refuse them.
#include "images/picture_cache.h"

#include "fake_pictures/fake_picture_server.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QImage>
#include <QTest>

#include <functional>
#include <memory>

namespace {

struct PictureAnswer {
    bool done = false;
    QImage picture;
    QString error;
};

PictureAnswer answerOf(PictureCache& cache, const QUrl& address, int width) {
    auto result = std::make_shared<PictureAnswer>();
    cache.fetch(address, width, nullptr, [result](const QImage& picture, const QString& error) {
        *result = {true, picture, error};
    });
    QDeadlineTimer guard(std::chrono::seconds{120});
    while (!result->done && !guard.hasExpired()) QTest::qWait(5);
    EXPECT_TRUE(result->done) << "no answer";
    return *result;
}

}  // namespace

TEST(PictureLimits, PixelCapsHoldAtTheirValuesForSmallDownloads) {
    struct Case {
        QSize size;
        int width;  // 0: whole; else the thumbnail's width
        bool shown;
    };
    const Case cases[] = {
        {QSize(8192, 4096), 0, true},     // 33 554 432 pixels: the whole picture's cap
        {QSize(8192, 4097), 0, false},    // 8192 more
        {QSize(4800, 5000), 720, true},   // 24 000 000 pixels: the thumbnail's cap
        {QSize(4801, 5000), 720, false},  // 5000 more
    };
    FakePictureServer server;
    PictureCache cache;
    for (const Case& c : cases) {
        const QString path = QStringLiteral("/%1x%2.png").arg(c.size.width()).arg(c.size.height());
        SCOPED_TRACE(path.toStdString() + (c.width ? " thumbnail" : " whole"));
        const QByteArray png = FakePictureServer::png(c.size);
        ASSERT_LT(png.size(), 4 * 1024 * 1024) << "a small download";
        server.put(path, png);
        const PictureAnswer result = answerOf(cache, server.address(path), c.width);
        if (c.shown) {
            EXPECT_FALSE(result.picture.isNull()) << result.error.toStdString();
            EXPECT_EQ(result.picture.width(), c.width ? c.width : c.size.width());
        } else {
            EXPECT_TRUE(result.picture.isNull());
            EXPECT_EQ(result.error, QStringLiteral("Картинка слишком большая"));
        }
        cache.evict(server.address(path));
    }
}
