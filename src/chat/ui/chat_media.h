// The pictures of the chat pages: which links of a message body are previewed (live with
// "chat.showImages"), the image sources of thumbnails and of the viewer, the viewer's gesture
// rules, and its actions on the image service — the own-upload check, reporting a picture and
// deleting an own upload (which also drops the picture from the cache).
#pragma once

#include "chat/image_links.h"
#include "images/uploaded_image.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <optional>

#include <QPointer>

class ChatContext;
class ImageUploads;
class ProviderContainer;
class QJSEngine;
class QQmlEngine;

class ChatMedia : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool showImages READ showImages NOTIFY showImagesChanged)

public:
    // Gives the engine the network picture provider ("image://net/...") and reads the chat context
    // attached to it. Made only through
    // create(): a default constructor would be preferred by the engine and skip the provider.
    // `links`: the hosts whose picture links are previewed; none: those of the chat context
    // attached to the engine when asked (the build's without one).
    explicit ChatMedia(QQmlEngine* engine, std::optional<ImageLinks> links = std::nullopt);
    static ChatMedia* create(QQmlEngine* engine, QJSEngine* script);

    const ImageLinks& links() const;

    bool showImages() const;

    // The previews of a body's links (https addresses, at most three); none while previews are off.
    Q_INVOKABLE QStringList previews(const QString& text) const;
    Q_INVOKABLE static QString thumbnailSource(const QString& address);
    Q_INVOKABLE static QString fullSource(const QString& address);

    // The viewer's gestures (see ViewerGestures).
    Q_INVOKABLE static double dragOffset(double offset, double dy);
    Q_INVOKABLE static bool dragCloses(double offset, double velocityY);
    Q_INVOKABLE static double backdropOpacity(double offset);
    Q_INVOKABLE static bool zoomed(double scale);

    // The viewer's upload action for a picture: "" (none: no image service or not one of its
    // pictures), "report" or "delete" (an own upload, once the check has answered).
    Q_INVOKABLE QString uploadAction(const QString& address) const;
    // Asks the upload store whether the picture is an own upload; `uploadActionChanged` follows.
    Q_INVOKABLE void checkOwn(const QString& address);
    // Reports the picture with the trimmed reason; `actionDone` tells how it went.
    Q_INVOKABLE void report(const QString& address, const QString& reason);
    // Deletes the own upload and, once deleted, drops the picture and its thumbnail from the cache.
    Q_INVOKABLE void deleteImage(const QString& address);
    Q_INVOKABLE static void openInBrowser(const QString& address);
    // The mirror's map of the gateways that heard a mirrored message; nothing without the mirror.
    Q_INVOKABLE void openRelayMap(double mirrorId);

signals:
    void showImagesChanged();
    void uploadActionChanged(const QString& address);
    // `ok` with the success text, else the failure's text.
    void actionDone(const QString& address, bool ok, const QString& text);

private:
    // The context attached to the engine now; none: no providers.
    ChatContext* _context() const;
    ProviderContainer* _container() const;
    ImageUploads* _uploads() const;

    QPointer<QQmlEngine> _engine;
    std::optional<ImageLinks> _links;
    QHash<QString, UploadedImage> _own;
};
