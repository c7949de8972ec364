// The program's side of the image service: it signs uploads and reports as the own radio node,
// holds uploads to their size and time limits, and keeps the list of the user's own uploads
// (with their delete tokens) in the setting "images.uploads", so that an own picture can be
// deleted later.
//
// The own identity is read anew at every call: the own node number from the radio session and
// the private key of the security section stored in the active node database (the store merges
// the key back from the secure store). The list is a JSON array of upload records, oldest first;
// every save drops the records whose expiry has passed.
//
// Changes of the list (an upload finishing, a delete) run one after another, each reading the
// list, changing it and writing it back, so that overlapping calls lose no record. A damaged
// element of the stored list is skipped; the others, and their delete tokens, are kept.
#pragma once

#include "images/image_uploader.h"
#include "images/uploaded_image.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class AppDatabase;

class ImageUploads : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 maxImageBytes = 10'485'760;
    static constexpr std::chrono::milliseconds defaultUploadLimit{120'000};

    // What the store reads at each call.
    struct Sources {
        // The own node number as the radio reported it; none while it has not.
        std::function<std::optional<quint32>()> ownNodeNum;
        // The active node database (where the radio's key is stored).
        std::function<AppDatabase&()> database;
        // The stored list of uploads as its JSON text (none while nothing is stored), read once
        // the settings have been read, and the write of a new list; each completes when done.
        std::function<QFuture<std::optional<QString>>()> storedList;
        std::function<QFuture<void>(const QString& text)> storeList;
        // Now; the system's clock when empty.
        std::function<QDateTime()> now;
    };

    ImageUploads(ImageUploader uploader, Sources sources, QObject* parent = nullptr);

    const ImageUploader& uploader() const { return _uploader; }
    // The limit of one whole upload, from the identity lookup to the saved list.
    void setUploadLimit(std::chrono::milliseconds limit) { _uploadLimit = limit; }

    // Uploads the picture and records it. Fails with ImageError "Картинка больше 10 МБ" for more
    // than 10 MiB (nothing is sent), "Нет ключа ноды — подключитесь к своей ноде" without the own
    // identity, "Сервис не ответил вовремя" when the whole upload takes longer than its limit (an
    // upload that completes later is still recorded), and with the uploader's errors.
    [[nodiscard]] QFuture<UploadedImage> upload(const QByteArray& image);
    // The same for a picture file; its size is checked before it is read.
    [[nodiscard]] QFuture<UploadedImage> uploadFile(const QString& path);
    // The recorded own upload with this id; none when there is none.
    [[nodiscard]] QFuture<std::optional<UploadedImage>> own(const QString& imageId);
    // Reports a picture as the own node.
    [[nodiscard]] QFuture<void> report(const QString& imageId, const QString& reason);
    // Deletes an own picture on the service (needs only its delete token) and drops it from the
    // list; a failed delete leaves the list as it was.
    [[nodiscard]] QFuture<void> deleteImage(const UploadedImage& image);

    // The stored list: absent, not JSON or not an array gives no records; elements that are no
    // readable record are skipped.
    static QList<UploadedImage> readList(const std::optional<QString>& stored);
    // The text to store: the records whose expiry is after `now`, in order.
    static QString writeList(const QList<UploadedImage>& images, const QDateTime& now);

private:
    struct Identity {
        quint32 nodeNum = 0;
        QByteArray privateKey;
    };
    using ListChange = std::function<QList<UploadedImage>(QList<UploadedImage>)>;

    [[nodiscard]] QFuture<Identity> _me();
    [[nodiscard]] QFuture<QList<UploadedImage>> _list();
    // Runs the change after the changes asked for before it have been written.
    [[nodiscard]] QFuture<void> _change(ListChange change);
    QDateTime _now() const;

    ImageUploader _uploader;
    Sources _sources;
    std::chrono::milliseconds _uploadLimit = defaultUploadLimit;
    QFuture<void> _changes;
};
