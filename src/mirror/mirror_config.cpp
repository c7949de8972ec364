/*
 * Reduces a typed address to a bare base address and derives the feed and relay page addresses
 * from it. Nothing is cached: each call parses the address again. webSocketUrl ignores the enabled
 * flag, while relayMapUrl and active check it.
 */
#include "mirror/mirror_config.h"

#include <QUrlQuery>

std::optional<QUrl> normalizeMirrorUrl(const QString& text) {
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // Must come before parsing: QUrl would read "localhost:8080" as the scheme "localhost".
    if (!trimmed.contains(QLatin1String("://"))) trimmed.prepend(QLatin1String("https://"));
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    if (url.host().isEmpty()) return std::nullopt;
    QUrl base;
    base.setScheme(scheme);
    base.setHost(url.host());
    base.setPort(url.port());
    return base;
}

std::optional<QUrl> MirrorConfig::baseUrl() const { return normalizeMirrorUrl(address); }

bool MirrorConfig::active() const { return enabled && baseUrl().has_value(); }

std::optional<QUrl> MirrorConfig::webSocketUrl() const {
    std::optional<QUrl> base = normalizeMirrorUrl(address);
    if (!base) return std::nullopt;
    QUrl url = *base;
    url.setScheme(url.scheme() == QLatin1String("http") ? QStringLiteral("ws") : QStringLiteral("wss"));
    url.setPath(QStringLiteral("/ws"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("history"), QStringLiteral("1"));
    url.setQuery(query);
    return url;
}

std::optional<QUrl> relayMapUrl(const MirrorConfig& config, qint64 mirrorId) {
    if (!config.enabled) return std::nullopt;
    std::optional<QUrl> url = config.baseUrl();
    if (!url) return std::nullopt;
    url->setPath(QStringLiteral("/relay/") + QString::number(mirrorId));
    return url;
}
