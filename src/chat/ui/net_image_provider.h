// Network pictures for the chat pages through the picture cache: "image://net/thumb/<address>"
// is the 240 × 180 thumbnail (the 720-pixel-wide decoding cropped to cover 4:3, its corners
// rounded), "image://net/full/<address>" the whole picture. The address is percent-encoded.
// A picture that cannot be had comes as a 1 × 1 transparent marker picture (its image is Ready
// with a width of 1): pages show their own text for it.
#pragma once

#include <QQuickAsyncImageProvider>

#include <functional>

class NetImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char* id = "net";

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // The source text of a thumbnail or a whole picture.
    static QString thumbnailSource(const QUrl& address);
    static QString fullSource(const QUrl& address);
    // Fetches what an image id ("thumb/<address>" or "full/<address>") shows; `done` runs on the
    // cache's thread with the picture, or a null picture and the reason.
    static void fetch(const QString& id, std::function<void(const QImage&, const QString&)> done);
    static QImage unavailableMarker();
    // A 720-wide decoding cut to cover 4:3, with corners rounded as 12 px are on a 240 px box.
    static QImage thumbnail(const QImage& decoded);
};
