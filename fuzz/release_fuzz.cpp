// What the release service answers: release notes read into blocks of trimmed, non-empty text,
// and an answer gives a release whose page is an https address on the release host, or the
// check's own error.
//
// Input: the body of an answer; its "body" member (or the whole input) is also read as notes.
#include "app/github_release_source.h"
#include "app/release_notes.h"
#include "app/update_check_error.h"
#include "fuzz_app.h"
#include "fuzz_check.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzApplication("release_fuzz");
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& notes :
         {QString::fromUtf8(body), QJsonDocument::fromJson(body).object().value(QLatin1String("body")).toString()}) {
        const ReleaseNotes read = ReleaseNotes::parse(notes);
        for (const NotesBlock& block : read.blocks()) {
            FUZZ_CHECK(!block.text.isEmpty());
            FUZZ_CHECK(block.text == block.text.trimmed());
        }
        (void)read.summary();
    }

    GitHubReleaseSource::Options options;
    options.apiBase = QUrl(QStringLiteral("https://api.example.org/"));
    options.releasesPage = QUrl(QStringLiteral("https://releases.example.org/owner/project/releases"));
    options.userAgent = "fuzz";
    const GitHubReleaseSource source(options);
    try {
        const std::optional<AppRelease> release = source.readRelease(body);
        if (!release) return 0;
        FUZZ_CHECK(release->pageUrl.scheme() == QLatin1String("https"));
        FUZZ_CHECK(release->pageUrl.host() == QLatin1String("releases.example.org"));
        FUZZ_CHECK(!release->version.isEmpty());
    } catch (const UpdateCheckError& error) {
        FUZZ_CHECK(!error.message().isEmpty());
    }
    return 0;
}
