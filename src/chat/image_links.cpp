/*
 * Decides which links in a message can be previewed as pictures, and gives them in one normal
 * form. Every check goes through preview(), which tests scheme, host and path and returns an https
 * address; previews() applies it to the links found by splitLinks, and imageId() uses it before
 * taking the id out of the path. The free functions at the end do the same with the configured
 * hosts.
 */
#include "chat/image_links.h"

#include "chat/chat_link_settings.h"
#include "chat/link_split.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& imageIdPath() {
    // Covers the whole path: "/abc1234" matches, but "/abc123" and "/abc1234.png" do not.
    static const QRegularExpression pattern(QStringLiteral("^/[A-Za-z0-9]{7}$"));
    return pattern;
}

const QRegularExpression& filePath() {
    static const QRegularExpression pattern(QStringLiteral(R"(^/[A-Za-z0-9_-]+\.(png|jpe?g|webp|gif)$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

}  // namespace

// Hosts are lowered once here, because the methods compare them with lowered address hosts.
ImageLinks::ImageLinks(QString imageServiceHost, QString fileHost)
    : _imageServiceHost(imageServiceHost.toLower()), _fileHost(fileHost.toLower()) {}

const ImageLinks& ImageLinks::configured() {
    static const ImageLinks links(QUrl(QString::fromLatin1(ChatLinkSettings::imageServiceBase)).host(),
                                  QString::fromLatin1(ChatLinkSettings::fileHost));
    return links;
}

std::optional<QUrl> ImageLinks::preview(const QUrl& address) const {
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    if (address.hasQuery() || address.hasFragment()) return std::nullopt;
    const QString host = address.host().toLower();
    if (host.isEmpty()) return std::nullopt;
    // The path as it stands in the address: an escaped "/" or blank never passes for a letter.
    const QString path = address.path(QUrl::FullyEncoded);
    // Each host is tied to its own path form, so a bare id on the file host is no picture unless
    // both hosts are the same.
    const bool picture = (host == _imageServiceHost && imageIdPath().match(path).hasMatch()) ||
                         (host == _fileHost && filePath().match(path).hasMatch());
    if (!picture) return std::nullopt;
    QUrl https = address;
    // With one scheme and a lower-case host, the http and https links to a picture become equal,
    // which lets previews() drop the repeat.
    https.setScheme(QStringLiteral("https"));
    https.setHost(host);
    return https;
}

QList<QUrl> ImageLinks::previews(const QString& text) const {
    QList<QUrl> found;
    for (const LinkSegment& segment : splitLinks(text)) {
        if (!segment.link) continue;
        const std::optional<QUrl> url = preview(*segment.link);
        if (!url || found.contains(*url)) continue;
        found.append(*url);
        // Only distinct pictures count towards the limit, so repeats and other links do not use it
        // up.
        if (found.size() == maxPreviews) break;
    }
    return found;
}

std::optional<QString> ImageLinks::imageId(const QUrl& address) const {
    // Needed besides preview(), which also accepts pictures on the file host.
    if (_imageServiceHost.isEmpty() || address.host().toLower() != _imageServiceHost) return std::nullopt;
    if (!preview(address)) return std::nullopt;
    // Drops the leading "/".
    return address.path(QUrl::FullyEncoded).mid(1);
}

std::optional<QUrl> imagePreview(const QUrl& address) { return ImageLinks::configured().preview(address); }

QList<QUrl> imagePreviews(const QString& text) { return ImageLinks::configured().previews(text); }

std::optional<QString> zubImageId(const QUrl& address) { return ImageLinks::configured().imageId(address); }
