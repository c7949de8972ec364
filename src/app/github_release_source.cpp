/*
 * Asks GitHub for the newest release and turns the answer into an AppRelease, an empty optional or
 * an UpdateCheckError. fetchLatestRelease sends the request and settles one promise from whichever
 * of two signals arrives first, the reply's end or the timer. It passes a body of status 200 to
 * readRelease, which does the parsing without any network part and has safePageUrl filter the page
 * address. The addresses, the time limit and the agent come from one Options value that is
 * completed in the constructor.
 */
#include "app/github_release_source.h"

#include "app/update_check_error.h"
#include "app/update_service_settings.h"
#include "settings/release_version.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

namespace {

// A member that must be text when present; JSON null counts as absent: GitHub answers null for
// the name and the notes of a release published without them, and such a release is still one.
std::optional<QString> optionalText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    // A missing key reads as Undefined, which is a different value from JSON null, so both have to
    // be tested before the type check.
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isString())
        throw UpdateCheckError(QStringLiteral("Непонятный ответ GitHub: поле «%1» не текст").arg(key));
    return value.toString();
}

QByteArray defaultUserAgent() {
    const QString version = QCoreApplication::applicationVersion();
    // Without an application version the slash is left off too, so the header does not end in a
    // bare "/".
    return version.isEmpty() ? QByteArrayLiteral("Tarvolt-Mesh")
                             : QByteArrayLiteral("Tarvolt-Mesh/") + version.toUtf8();
}

}  // namespace

QString GitHubReleaseSource::latestReleasePath() {
    return QStringLiteral("repos/bornevalk/Tarvolt-Mesh-Client/releases/latest");
}

GitHubReleaseSource::Options GitHubReleaseSource::configured() {
    Options options;
    options.apiBase = QUrl(QString::fromLatin1(UpdateServiceSettings::apiBase));
    options.releasesPage = QUrl(QString::fromLatin1(UpdateServiceSettings::releasesPage));
    return options;
}

GitHubReleaseSource::GitHubReleaseSource() : GitHubReleaseSource(configured()) {}

GitHubReleaseSource::GitHubReleaseSource(Options options) : _options(std::move(options)) {
    // Filled in once, so options() shows the agent that is really sent; the application version
    // must therefore be set before the source is built.
    if (_options.userAgent.isEmpty()) _options.userAgent = defaultUserAgent();
}

QUrl GitHubReleaseSource::requestUrl() const { return _options.apiBase.resolved(QUrl(latestReleasePath())); }

QUrl GitHubReleaseSource::safePageUrl(const QUrl& address) const {
    const QString releaseHost = _options.releasesPage.host().toLower();
    // The host must match exactly, so a subdomain of the release host also falls back to the list
    // page. The test for an empty release host is needed because two empty hosts would compare
    // equal.
    if (address.isValid() && address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        !releaseHost.isEmpty() && address.host().toLower() == releaseHost && address.userInfo().isEmpty())
        return address;
    return _options.releasesPage;
}

std::optional<AppRelease> GitHubReleaseSource::readRelease(const QByteArray& body) const {
    // Stateless treats the body as complete, so a multi-byte character cut off at the end counts
    // as an error instead of waiting for a next chunk.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (utf8.hasError()) throw UpdateCheckError(QStringLiteral("Непонятный ответ GitHub: не UTF-8"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw UpdateCheckError(QStringLiteral("Непонятный ответ GitHub: ") + error.errorString());
    if (!document.isObject()) throw UpdateCheckError(QStringLiteral("Непонятный ответ GitHub: не объект JSON"));
    const QJsonObject object = document.object();

    const QString tag = optionalText(object, QStringLiteral("tag_name")).value_or(QString());
    // Tested before the page and the notes: a release whose tag is no version gives none even when
    // its "html_url" is missing.
    if (!parseVersion(tag)) return std::nullopt;
    // The value is dropped; the call is made for its type check, which fails the answer when the
    // name is, say, a number.
    optionalText(object, QStringLiteral("name"));
    const QJsonValue page = object.value(QLatin1String("html_url"));
    if (!page.isString()) throw UpdateCheckError(QStringLiteral("Непонятный ответ GitHub: нет «html_url»"));
    // StrictMode keeps QUrl from repairing a malformed address, such as one with a percent sign
    // lacking its two hex digits.
    const QUrl pageUrl(page.toString(), QUrl::StrictMode);
    if (!pageUrl.isValid()) throw UpdateCheckError(QStringLiteral("Непонятный ответ GitHub: «html_url» не адрес"));
    const QString notes = optionalText(object, QStringLiteral("body")).value_or(QString());

    AppRelease release;
    // "v1.4.0" becomes "1.4.0" and "1.4.0" stays as it is; one lower-case "v" is cut, nothing
    // else.
    release.version = tag.startsWith(u'v') ? tag.mid(1) : tag;
    release.pageUrl = safePageUrl(pageUrl);
    release.notes = notes;
    return release;
}

// The calling thread needs a running event loop: the client, the reply and the timer live there,
// and their signals settle the future.
QFuture<std::optional<AppRelease>> GitHubReleaseSource::fetchLatestRelease() {
    using Promise = QPromise<std::optional<AppRelease>>;
    // Shared because settle is copied into both connections, while a QPromise can only be moved.
    auto promise = std::make_shared<Promise>();
    QFuture<std::optional<AppRelease>> future = promise->future();
    promise->start();

    // The query's own client: it and its reply go when the query ends.
    auto* client = new QNetworkAccessManager();
    QNetworkRequest request(requestUrl());
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/vnd.github+json"));
    request.setHeader(QNetworkRequest::UserAgentHeader, _options.userAgent);
    QNetworkReply* reply = client->get(request);
    // A child of the client, so the timer is deleted together with it.
    auto* limit = new QTimer(client);
    limit->setSingleShot(true);

    // Whichever comes first, the whole answer or the time limit, settles the query.
    auto settled = std::make_shared<bool>(false);
    // The first call wins and the flag turns later ones into nothing. The outcome has to set its
    // result or exception before finish() closes the promise. The client goes by deleteLater
    // because settle runs inside a slot called by the client's own reply or timer.
    const auto settle = [promise, settled, client, limit](const std::function<void(Promise&)>& outcome) {
        if (*settled) return;
        *settled = true;
        limit->stop();
        outcome(*promise);
        promise->finish();
        client->deleteLater();
    };

    // Rounded up for the message: 10000 ms gives 10999 / 1000 = 10, and 1500 ms gives 2, so a
    // limit above zero does not read as 0.
    const int seconds = static_cast<int>((_options.timeLimit.count() + 999) / 1000);
    QObject::connect(limit, &QTimer::timeout, client, [settle, reply, seconds] {
        settle([seconds](Promise& p) {
            p.setException(UpdateCheckError(QStringLiteral("GitHub не ответил за %1 с").arg(seconds)));
        });
        // Settled first and aborted second: abort() makes the reply emit finished, and in the
        // other order that slot could report a lost connection in place of the time limit.
        reply->abort();
    });
    // A copy for the slot, so the answer can still be read when this source is destroyed before it
    // arrives.
    const GitHubReleaseSource reader(*this);
    QObject::connect(reply, &QNetworkReply::finished, client, [settle, reply, reader] {
        settle([&](Promise& p) {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            const QNetworkReply::NetworkError error = reply->error();
            // Errors of the link itself (connection, TLS, proxy), as opposed to those Qt derives
            // from an HTTP status.
            const bool linkError = error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
            // A status alone is not enough: a link that breaks in the middle of the body can leave
            // a valid 200 with half an answer. The error of a 404 lies at or above
            // ContentAccessDenied, so it passes on to the status checks below.
            if (!status.isValid() || linkError) {
                p.setException(UpdateCheckError(QStringLiteral("Нет связи с GitHub: ") + reply->errorString()));
                return;
            }
            const int code = status.toInt();
            if (code == 404) {
                p.addResult(std::optional<AppRelease>());
                return;
            }
            if (code != 200) {
                p.setException(UpdateCheckError(QStringLiteral("GitHub ответил ") + QString::number(code)));
                return;
            }
            // readRelease reports by throwing, and an exception must not leave a Qt slot, so it is
            // moved into the future here.
            try {
                p.addResult(reader.readRelease(reply->readAll()));
            } catch (const UpdateCheckError& e) {
                p.setException(e);
            }
        });
    });
    // Nothing restarts the timer when data arrives, so it limits the whole exchange and not the
    // pause between two chunks.
    limit->start(_options.timeLimit);
    return future;
}
