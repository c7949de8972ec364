// Links to pictures on the two image hosts whose pictures the chat previews: the image service
// the program uploads to (ids of seven letters or digits) and the program's own file host
// (file names with a picture extension). Host names are compared in lower case.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class ImageLinks {
public:
    static constexpr qsizetype maxPreviews = 3;

    // `imageServiceHost`: the host of the image service; `fileHost`: the program's file host.
    // An empty host recognises no links.
    ImageLinks(QString imageServiceHost, QString fileHost);

    // The hosts this build is configured for.
    static const ImageLinks& configured();

    const QString& imageServiceHost() const { return _imageServiceHost; }
    const QString& fileHost() const { return _fileHost; }

    // The https form of an http or https picture link without query or fragment on one of the
    // two hosts; none for any other address.
    std::optional<QUrl> preview(const QUrl& address) const;
    // The distinct previews of the text's links, in order, at most three.
    QList<QUrl> previews(const QString& text) const;
    // The picture id of a picture link on the image service ("/" and the id); none otherwise.
    std::optional<QString> imageId(const QUrl& address) const;

private:
    QString _imageServiceHost;
    QString _fileHost;
};

// The same, for the hosts this build is configured for.
std::optional<QUrl> imagePreview(const QUrl& address);
QList<QUrl> imagePreviews(const QString& text);
std::optional<QString> zubImageId(const QUrl& address);
