// Pictures from the network for the chat: each address is downloaded once and decoded either
// whole (the viewer) or at a width of 720 pixels (thumbnails), and the decoded pictures are kept
// in memory under a cost limit. Pictures are decoded on a worker thread, and only PNG, JPEG, GIF
// and WebP are decoded (told by their content, whatever the address or the server claims). A
// picture with more pixels than the limit (a lower one for thumbnails) or that would need more
// memory than the allocation limit is refused rather than decoded, and so is a body larger than
// the download limit (reading stops there) and a download that takes longer than its time limit
// as a whole.
//
// One address can be dropped with both its decodings (a deleted picture must not come back
// from the cache). The cache lives on the thread that made it and is used from there only.
#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

class PictureCache : public QObject {
    Q_OBJECT

public:
    static constexpr int thumbnailWidth = 720;
    static constexpr int defaultAllocationLimitMb = 128;
    static constexpr qint64 defaultDownloadLimit = 32 * 1024 * 1024;
    static constexpr qint64 defaultCacheKb = 192 * 1024;
    static constexpr int defaultTransferLimitMs = 30000;
    // Pixels of a picture shown whole (what the allocation limit holds at 4 bytes a pixel) and
    // of one decoded for a thumbnail (a 24-megapixel photo).
    static constexpr qint64 defaultMaxPixels = 32 * 1024 * 1024;
    static constexpr qint64 defaultMaxThumbnailPixels = 24 * 1000 * 1000;

    // The picture, or a null picture and what went wrong.
    using Done = std::function<void(const QImage& picture, const QString& error)>;
    // Where an address is fetched from (tests send the pictures to a local server).
    using Resolver = std::function<QUrl(const QUrl& address)>;

    explicit PictureCache(QObject* parent = nullptr);
    ~PictureCache() override;

    // The cache of the program, made on the first call (on the main thread).
    static PictureCache& shared();

    // The picture at the address, whole (`width` 0) or scaled down to `width` pixels wide (never
    // up). `done` runs once, later, on this object's thread; not at all when `context` is gone.
    void fetch(const QUrl& address, int width, QObject* context, Done done);
    // Whether a decoding is kept.
    bool contains(const QUrl& address, int width) const;
    // Drops both decodings of the address.
    void evict(const QUrl& address);

    void setResolver(Resolver resolver) { _resolver = std::move(resolver); }
    void setAllocationLimitMb(int megabytes) { _allocationLimitMb = megabytes; }
    void setDownloadLimit(qint64 bytes) { _downloadLimit = bytes; }
    // How long one download may take as a whole, however the bytes trickle in.
    void setTransferLimit(int milliseconds) { _transferLimit = milliseconds; }
    void setPixelLimits(qint64 whole, qint64 thumbnail) {
        _maxPixels = whole;
        _maxThumbnailPixels = thumbnail;
    }

    struct Limits {
        int allocationLimitMb = defaultAllocationLimitMb;
        qint64 maxPixels = defaultMaxPixels;
        qint64 maxThumbnailPixels = defaultMaxThumbnailPixels;
    };
    // Decodes a picture, whole or at most `width` wide; a null picture and the reason on failure.
    // Safe on any thread.
    static QImage decode(const QByteArray& bytes, int width, const Limits& limits, QString* error);
    static QImage decode(const QByteArray& bytes, int width, int allocationLimitMb, QString* error);

private:
    struct Waiter {
        int width = 0;
        QPointer<QObject> context;
        bool hasContext = false;
        Done done;
    };
    static QString _key(const QUrl& address, int width);
    void _finished(QNetworkReply* reply, const QString& key, const std::shared_ptr<QByteArray>& body);
    // Decodes the bytes for the widths its waiters ask for, on a worker, then answers them.
    void _decode(const QString& download, const QByteArray& bytes);
    void _answer(const QString& download, const QString& failure);
    QNetworkAccessManager& _network();

    QNetworkAccessManager* _manager = nullptr;
    QCache<QString, QImage> _pictures;
    // Downloads under way by address, with whoever waits for them.
    QHash<QString, QList<Waiter>> _waiting;
    // Downloads under way whose address was evicted meanwhile: their result is not kept.
    QSet<QString> _stale;
    Resolver _resolver;
    int _allocationLimitMb = defaultAllocationLimitMb;
    qint64 _downloadLimit = defaultDownloadLimit;
    int _transferLimit = defaultTransferLimitMs;
    qint64 _maxPixels = defaultMaxPixels;
    qint64 _maxThumbnailPixels = defaultMaxThumbnailPixels;
};
