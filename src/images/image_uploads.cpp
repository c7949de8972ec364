/*
 * Carries out uploads, reports and deletions for the own node and keeps the stored list of uploads
 * in step. Uploads and reports first get the node number and private key from _me, then call the
 * uploader; a finished upload or deletion goes on through _change, which rewrites the list.
 * _change chains each edit onto the future held in _changes, so one read, edit and write ends
 * before the next begins. Failures travel as exceptions that the callbacks rethrow through
 * outcomeOf and store in the promise given to the caller.
 */
#include "images/image_uploads.h"

#include "core/async/future_outcome.h"
#include "core/proto/messages.h"
#include "images/image_error.h"
#include "images/image_format_error.h"
#include "store/app_database.h"
#include "store/tables/config_blobs_table.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QTimer>

#include <memory>

namespace {

// The outcome of a finished future: its value, or its failure thrown again. A future whose work
// was dropped without an outcome (a closed database) fails as interrupted, in the one wording of
// every interrupted operation, as an ImageError like the other failures of this service.
template <class T>
T outcomeOf(QFuture<T> future) {
    try {
        return resultOf(future);
    } catch (const OperationInterrupted&) {
        throw ImageError(QString::fromUtf8(OperationInterrupted().what()));
    }
}

ImageError tooLarge() { return ImageError(QStringLiteral("Картинка больше 10 МБ")); }

}  // namespace

ImageUploads::ImageUploads(ImageUploader uploader, Sources sources, QObject* parent)
    : QObject(parent), _uploader(std::move(uploader)), _sources(std::move(sources)) {}

QDateTime ImageUploads::_now() const { return _sources.now ? _sources.now() : QDateTime::currentDateTimeUtc(); }

QList<UploadedImage> ImageUploads::readList(const std::optional<QString>& stored) {
    QList<UploadedImage> images;
    if (!stored) return images;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (!document.isArray()) return images;
    // Elements are read one by one rather than the whole value being dropped for one bad
    // element: the next save would then overwrite the good records and their delete tokens,
    // and those pictures could never be deleted from here again.
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject()) continue;
        try {
            images.append(UploadedImage::fromJson(element.toObject()));
        } catch (const ImageFormatError&) {
            // One damaged record must not cost the others their delete tokens.
        }
    }
    return images;
}

QString ImageUploads::writeList(const QList<UploadedImage>& images, const QDateTime& now) {
    QList<UploadedImage> kept;
    // The comparison is strict: with now at 12:00:00, a record expiring at 12:00:00 is dropped and
    // one expiring at 12:00:01 stays.
    for (const UploadedImage& image : images)
        if (image.expiresAt() > now) kept.append(image);
    return QString::fromUtf8(UploadedImage::listToJson(kept));
}

// Pairs the node number known at the time of the call with the key read from the database
// afterwards. An unknown number fails before the database is touched.
QFuture<ImageUploads::Identity> ImageUploads::_me() {
    const std::optional<quint32> nodeNum = _sources.ownNodeNum ? _sources.ownNodeNum() : std::nullopt;
    if (!nodeNum) return failedFuture<Identity>(ImageError::noNodeKey());
    auto promise = std::make_shared<QPromise<Identity>>();
    promise->start();
    whenFinished(_sources.database().configBlobs().get(ConfigBlobsTable::securityKey()), this,
                 [promise, num = *nodeNum](QFuture<std::optional<ConfigBlob>> done) {
                     try {
                         const std::optional<ConfigBlob> blob = outcomeOf(done);
                         durazodaze::Config config;
                         // A record that is absent and one that does not parse end in the same
                         // failure, a missing node key, as does a key of the wrong length below.
                         if (!blob || !config.ParseFromArray(blob->data.constData(), int(blob->data.size())))
                             throw ImageError::noNodeKey();
                         const std::string& key = config.security().private_key();
                         if (key.size() != 32) throw ImageError::noNodeKey();
                         promise->addResult(Identity{num, QByteArray(key.data(), qsizetype(key.size()))});
                     } catch (const QException& e) {
                         // Storing a QException goes through its clone(), so the concrete type,
                         // such as ImageError, survives for whoever reads the future.
                         promise->setException(e);
                     } catch (...) {
                         promise->setException(std::current_exception());
                     }
                     promise->finish();
                 });
    return promise->future();
}

// Reads outside the queue of changes, so the result may not yet show a change that is still
// waiting or being written.
QFuture<QList<UploadedImage>> ImageUploads::_list() {
    return _sources.storedList().then(this, [](const std::optional<QString>& stored) { return readList(stored); });
}

QFuture<void> ImageUploads::_change(ListChange change) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // The own future replaces _changes before any work starts, so a call made in the meantime
    // queues behind this one. If an upload and a deletion overlap, the deletion finds the upload's
    // unfinished future here and reads the list only after the record was written.
    const QFuture<void> previous = _changes;
    _changes = promise->future();
    auto run = [this, promise, change = std::move(change)] {
        // Must be called from inside a catch block, since it picks up the exception being handled.
        const auto fail = [promise] {
            promise->setException(std::current_exception());
            promise->finish();
        };
        whenFinished(_sources.storedList(), this, [this, promise, change, fail](QFuture<std::optional<QString>> read) {
            QString text;
            try {
                // Expired records disappear here as a side effect of any change. If the read or
                // the edit throws, nothing is stored and the list stays as it was.
                text = writeList(change(readList(outcomeOf(read))), _now());
            } catch (...) {
                fail();
                return;
            }
            whenFinished(_sources.storeList(text), this, [promise, fail](QFuture<void> written) {
                try {
                    outcomeOf(written);
                } catch (...) {
                    fail();
                    return;
                }
                // Reached only after the write has completed; finishing earlier would let the next
                // change read the old list.
                promise->finish();
            });
        });
    };
    // One change at a time: this one reads the list only after the one before has written it.
    if (previous.isValid() && !previous.isFinished())
        whenFinished(previous, this, [run](const QFuture<void>&) { run(); });
    else
        run();
    return promise->future();
}

QFuture<UploadedImage> ImageUploads::upload(const QByteArray& image) {
    // Exactly 10,485,760 bytes still pass; 10,485,761 are refused before the identity is read or
    // the timer started.
    if (image.size() > maxImageBytes) return failedFuture<UploadedImage>(tooLarge());
    auto promise = std::make_shared<QPromise<UploadedImage>>();
    promise->start();
    // The caller hears of the outcome, or of the time limit, whichever comes first; the work
    // itself goes on, so an upload that completes late is still recorded.
    auto settled = std::make_shared<bool>(false);
    auto* limit = new QTimer(this);
    limit->setSingleShot(true);
    const auto settle = [promise, settled, limit](const std::function<void(QPromise<UploadedImage>&)>& outcome) {
        limit->stop();
        limit->deleteLater();
        if (*settled) return;
        *settled = true;
        outcome(*promise);
        promise->finish();
    };
    connect(limit, &QTimer::timeout, this, [settle] {
        settle([](QPromise<UploadedImage>& p) {
            p.setException(ImageError(QStringLiteral("Сервис не ответил вовремя")));
        });
    });
    // The exception is captured here, while the catch block is still active; the lambda passed on
    // holds the pointer and no longer depends on that block.
    const auto failWithCurrent = [settle] {
        const std::exception_ptr error = std::current_exception();
        settle([error](QPromise<UploadedImage>& p) { p.setException(error); });
    };
    // Started ahead of the identity lookup, so the lookup, the transfer and the saving of the list
    // share one time limit.
    limit->start(_uploadLimit);

    whenFinished(_me(), this, [this, image, settle, failWithCurrent](QFuture<Identity> me) {
        Identity identity;
        try {
            identity = outcomeOf(me);
        } catch (...) {
            failWithCurrent();
            return;
        }
        whenFinished(_uploader.upload(image, identity.nodeNum, identity.privateKey), this,
                     [this, settle, failWithCurrent](QFuture<UploadedImage> uploaded) {
                         std::optional<UploadedImage> record;
                         try {
                             record = outcomeOf(uploaded);
                         } catch (...) {
                             failWithCurrent();
                             return;
                         }
                         const UploadedImage added = *record;
                         // Appending keeps the list oldest first. The edit receives the list as it
                         // stands when its turn comes, not as it was when the upload began.
                         whenFinished(_change([added](QList<UploadedImage> list) {
                                          list.append(added);
                                          return list;
                                      }),
                                      this, [settle, failWithCurrent, added](QFuture<void> saved) {
                                          try {
                                              outcomeOf(saved);
                                          } catch (...) {
                                              failWithCurrent();
                                              return;
                                          }
                                          // The record is handed over only once it is in the
                                          // stored list together with its delete token. If that
                                          // write fails, the caller sees the write's error
                                          // although the service has accepted the picture.
                                          settle([added](QPromise<UploadedImage>& p) { p.addResult(added); });
                                      });
                     });
    });
    return promise->future();
}

QFuture<UploadedImage> ImageUploads::uploadFile(const QString& path) {
    // A path that does not exist passes this check and fails at open(), which supplies the error
    // text.
    const QFileInfo info(path);
    // The size first: a huge file is refused without being read.
    if (info.exists() && info.size() > maxImageBytes) return failedFuture<UploadedImage>(tooLarge());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failedFuture<UploadedImage>(
            ImageError(QStringLiteral("Не удалось открыть файл: ") + file.errorString()));
    // Read at most one byte past the limit: a file that grew meanwhile is still refused.
    const QByteArray bytes = file.read(maxImageBytes + 1);
    // read() returns what it got before a failure, so without this check a truncated picture could
    // be uploaded.
    if (file.error() != QFileDevice::NoError)
        return failedFuture<UploadedImage>(
            ImageError(QStringLiteral("Не удалось прочитать файл: ") + file.errorString()));
    // The extra byte takes effect here: a read of 10,485,761 bytes exceeds the limit and is
    // refused by upload().
    return upload(bytes);
}

// Searches the list as stored. Expired records are removed only on writing, so one can still be
// found here until the next change.
QFuture<std::optional<UploadedImage>> ImageUploads::own(const QString& imageId) {
    return _list().then(this, [imageId](const QList<UploadedImage>& images) -> std::optional<UploadedImage> {
        for (const UploadedImage& image : images)
            if (image.id() == imageId) return image;
        return std::nullopt;
    });
}

// Leaves the stored list alone. The id is checked by the uploader after the identity lookup, so
// without a node key that failure is the one reported, even for a malformed id.
QFuture<void> ImageUploads::report(const QString& imageId, const QString& reason) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    whenFinished(_me(), this, [this, promise, imageId, reason](QFuture<Identity> me) {
        Identity identity;
        try {
            identity = outcomeOf(me);
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        whenFinished(_uploader.report(imageId, reason, identity.nodeNum, identity.privateKey), this,
                     [promise](QFuture<void> done) {
                         try {
                             outcomeOf(done);
                         } catch (...) {
                             promise->setException(std::current_exception());
                         }
                         promise->finish();
                     });
    });
    return promise->future();
}

// The service is asked first and the list is edited only on success: the record holds the delete
// token, and dropping it before a refusal would make another attempt impossible. If only the list
// write fails, repeating the call works, because the uploader counts a 404 as success.
QFuture<void> ImageUploads::deleteImage(const UploadedImage& image) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Copied because the callbacks run after this call returns, when the caller's image may be
    // gone.
    const QString id = image.id();
    whenFinished(_uploader.deleteImage(id, image.deleteToken()), this, [this, promise, id](QFuture<void> deleted) {
        try {
            outcomeOf(deleted);
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        whenFinished(_change([id](QList<UploadedImage> list) {
                         // Removes every record with this id; when there is none, the list is
                         // written back without that edit.
                         list.removeIf([&id](const UploadedImage& i) { return i.id() == id; });
                         return list;
                     }),
                     this, [promise](QFuture<void> saved) {
                         try {
                             outcomeOf(saved);
                         } catch (...) {
                             promise->setException(std::current_exception());
                         }
                         promise->finish();
                     });
    });
    return promise->future();
}
