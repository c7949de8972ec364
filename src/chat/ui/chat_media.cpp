/*
 * Serves the picture side of the chat pages to QML: turns links into previews and image sources,
 * and runs the viewer's requests to the image service. The chat context is not kept but found
 * again through the engine on each call. `checkOwn` fills `_own`, which `uploadAction` and
 * `deleteImage` read, so an own upload can be deleted only after that check has answered. The
 * outcomes of these requests come later, as signals that carry the picture's address.
 */
#include "chat/ui/chat_media.h"

#include "app/provider_container.h"
#include "chat/chat_providers.h"
#include "chat/chat_settings.h"
#include "chat/ui/chat_context.h"
#include "chat/ui/net_image_provider.h"
#include "chat/ui/viewer_gestures.h"
#include "core/async/future_outcome.h"
#include "images/image_uploads.h"
#include "images/picture_cache.h"
#include "kit/engine_context.h"
#include "mirror/mirror_config.h"

#include <QDesktopServices>
#include <QFuture>
#include <QPointer>
#include <QQmlEngine>

ChatMedia::ChatMedia(QQmlEngine* engine, std::optional<ImageLinks> links) : _engine(engine), _links(std::move(links)) {
    PictureCache::shared();
    // The engine owns the provider once it is added. Looking for the id first keeps one already
    // registered when a second ChatMedia is made for the same engine.
    if (engine && !engine->imageProvider(QLatin1String(NetImageProvider::id)))
        engine->addImageProvider(QLatin1String(NetImageProvider::id), new NetImageProvider);
    // Connected once, here: the context has to be attached to the engine by now for changes of the
    // setting to reach QML.
    if (ProviderContainer* providers = _container())
        connect(providers->chatProviders().settings(), &ChatSettings::showImagesChanged, this,
                &ChatMedia::showImagesChanged);
}

// The QML engine takes ownership of the singleton it gets here, so it has no parent.
ChatMedia* ChatMedia::create(QQmlEngine* engine, QJSEngine*) { return new ChatMedia(engine); }

ChatContext* ChatMedia::_context() const { return enginecontext::find<ChatContext>(_engine.data()); }

ProviderContainer* ChatMedia::_container() const {
    ChatContext* context = _context();
    return context ? &context->container() : nullptr;
}

ImageUploads* ChatMedia::_uploads() const {
    ProviderContainer* providers = _container();
    return providers ? providers->imageUploadsProvider() : nullptr;
}

const ImageLinks& ChatMedia::links() const {
    if (_links) return *_links;
    ChatContext* context = _context();
    return context ? context->imageLinks() : ImageLinks::configured();
}

bool ChatMedia::showImages() const {
    ProviderContainer* providers = _container();
    // Without providers there is no setting to read, and pictures count as shown.
    return !providers || providers->chatProviders().settings()->showImages();
}

QStringList ChatMedia::previews(const QString& text) const {
    QStringList addresses;
    if (!showImages()) return addresses;
    // Fully encoded, so that `QUrl(address)` in the other methods rebuilds the same address.
    for (const QUrl& address : links().previews(text)) addresses.append(address.toString(QUrl::FullyEncoded));
    return addresses;
}

QString ChatMedia::thumbnailSource(const QString& address) { return NetImageProvider::thumbnailSource(QUrl(address)); }

QString ChatMedia::fullSource(const QString& address) { return NetImageProvider::fullSource(QUrl(address)); }

double ChatMedia::dragOffset(double offset, double dy) { return ViewerGestures::dragOffset(offset, dy); }

bool ChatMedia::dragCloses(double offset, double velocityY) { return ViewerGestures::closes(offset, velocityY); }

double ChatMedia::backdropOpacity(double offset) { return ViewerGestures::backdropOpacity(offset); }

bool ChatMedia::zoomed(double scale) { return ViewerGestures::zoomed(scale, scale); }

QString ChatMedia::uploadAction(const QString& address) const {
    if (!_uploads() || !links().imageId(QUrl(address))) return {};
    // `_own` is keyed by the exact address text; until `checkOwn` has answered for it, an own
    // upload gives "report" too.
    return _own.contains(address) ? QStringLiteral("delete") : QStringLiteral("report");
}

void ChatMedia::checkOwn(const QString& address) {
    ImageUploads* uploads = _uploads();
    const std::optional<QString> id = links().imageId(QUrl(address));
    if (!uploads || !id) return;
    onOutcome(uploads->own(*id), this,
              [this, address](std::optional<std::optional<UploadedImage>> answer, const std::exception_ptr&) {
                  // An empty outer optional means the check gave no answer, and `_own` stays as it
                  // was. An empty inner one means the picture is not an own upload, and an earlier
                  // record is dropped.
                  if (!answer) return;
                  const std::optional<UploadedImage>& record = *answer;
                  if (record)
                      _own.insert(address, *record);
                  else
                      _own.remove(address);
                  emit uploadActionChanged(address);
              });
}

void ChatMedia::report(const QString& address, const QString& reason) {
    ImageUploads* uploads = _uploads();
    const std::optional<QString> id = links().imageId(QUrl(address));
    if (!uploads || !id) {
        emit actionDone(address, false, QStringLiteral("Картинка не на сервисе картинок"));
        return;
    }
    onOutcome(uploads->report(*id, reason.trimmed()), this, [this, address](const std::exception_ptr& failed) {
        const QString failure = failureMessage(failed);
        emit actionDone(address, failure.isEmpty(), failure.isEmpty() ? QStringLiteral("Жалоба отправлена") : failure);
    });
}

void ChatMedia::deleteImage(const QString& address) {
    ImageUploads* uploads = _uploads();
    // The record the request needs comes only from `_own`, so a picture not yet confirmed by
    // `checkOwn` is refused like someone else's.
    const auto own = _own.constFind(address);
    if (!uploads || own == _own.constEnd()) {
        emit actionDone(address, false, QStringLiteral("Это не ваша картинка"));
        return;
    }
    onOutcome(uploads->deleteImage(*own), this, [this, address](const std::exception_ptr& failed) {
        const QString failure = failureMessage(failed);
        // A failed deletion keeps both the record and the cached picture, so it can be tried
        // again.
        if (failure.isEmpty()) {
            _own.remove(address);
            PictureCache::shared().evict(QUrl(address));
        }
        emit actionDone(address, failure.isEmpty(), failure.isEmpty() ? QStringLiteral("Картинка удалена") : failure);
    });
}

void ChatMedia::openInBrowser(const QString& address) {
    const QUrl url(address);
    if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) QDesktopServices::openUrl(url);
}

void ChatMedia::openRelayMap(double mirrorId) {
    ProviderContainer* providers = _container();
    if (!providers || mirrorId <= 0) return;
    const std::optional<MirrorConfig> config = providers->mirrorConfigProvider();
    if (!config) return;
    if (const std::optional<QUrl> address = relayMapUrl(*config, qint64(mirrorId))) QDesktopServices::openUrl(*address);
}
