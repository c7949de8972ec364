// The latest release from the GitHub REST API: GET <api>/repos/bornevalk/Tarvolt-Mesh-Client/
// releases/latest with "Accept: application/vnd.github+json" and the program's own User-Agent.
// The whole exchange, from sending to the last byte, has a time limit (10 seconds); each query
// runs on an HTTP client of its own that goes away when the query ends.
//
// A 404 answer (no release yet) and a tag that is no version give none. Any other status but
// 200, a body that is not UTF-8 JSON of an object, a "tag_name", "name" or "body" that is
// neither text nor null, and a missing or non-text "html_url" fail with UpdateCheckError.
//
// The release page comes from the network and is opened in the browser: only an https address
// on the release host is taken; any other gives the release list page on that host.
#pragma once

#include "settings/release_source.h"

#include <QByteArray>
#include <QUrl>

#include <chrono>

class GitHubReleaseSource : public ReleaseSource {
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{10'000};

    struct Options {
        // The API's base address ("https://api.github.com/").
        QUrl apiBase;
        // The release list page of the repository; its host is the release host.
        QUrl releasesPage;
        std::chrono::milliseconds timeLimit = defaultTimeLimit;
        // The User-Agent header; "Tarvolt-Mesh/" + the program's version when empty.
        QByteArray userAgent;
    };

    // The repository's resource below the API's base address.
    static QString latestReleasePath();
    // The addresses this build is configured for.
    static Options configured();

    GitHubReleaseSource();
    explicit GitHubReleaseSource(Options options);

    const Options& options() const { return _options; }
    // The full address of the query.
    QUrl requestUrl() const;

    [[nodiscard]] QFuture<std::optional<AppRelease>> fetchLatestRelease() override;

    // Reads an answer of status 200; throws UpdateCheckError.
    std::optional<AppRelease> readRelease(const QByteArray& body) const;
    // The page address to keep: `address` when it is https on the release host, else the list.
    QUrl safePageUrl(const QUrl& address) const;

private:
    Options _options;
};
