/*
 * Sends one report as a multipart POST and turns the outcome into a future of the report id.
 * `send` compresses the journal first, posts the form, then lets two handlers race: a timer for
 * the start of the answer and the reply's `finished` signal. They share one promise and one flag,
 * so exactly one of them completes the future. `readAnswer` alone judges status and body, and its
 * ReportError becomes the future's failure. The network client is borrowed and must stay alive
 * while uploads run.
 */
#include "report/report_uploader.h"

#include "report/gzip_file.h"
#include "report/report_error.h"
#include "report/report_service_settings.h"

#include <QHttpMultiPart>
#include <QHttpPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>

#include <memory>

namespace {

QHttpPart textPart(const QByteArray& name, const QByteArray& value) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArrayLiteral("form-data; name=\"") + name + '"');
    part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain; charset=utf-8"));
    part.setBody(value);
    return part;
}

// Covers the connection and proxy errors, which Qt numbers below ContentAccessDenied. An HTTP 404
// is reported as ContentNotFoundError, above that bound, so it yields false and its status goes to
// `readAnswer` instead.
bool isLinkError(QNetworkReply::NetworkError error) {
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

}  // namespace

QString ReportUploader::readAnswer(int status, const QByteArray& body) {
    // Any other status.
    if (status == 429) throw ReportError(QStringLiteral("слишком много отчётов, попробуйте позже"));
    // Redirects end here as well, since `send` turns off following them: a 302 fails with its
    // number.
    if (status != 200 && status != 201) throw ReportError(QStringLiteral("сервер ответил ") + QString::number(status));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw ReportError(QStringLiteral("непонятный ответ сервера: ") + error.errorString());
    if (!document.isObject()) throw ReportError(QStringLiteral("непонятный ответ сервера: не объект JSON"));
    const QJsonValue id = document.object().value(QLatin1String("id"));
    // A numeric id such as {"id": 5} is refused too, because only a JSON string counts.
    if (!id.isString() || id.toString().isEmpty()) throw ReportError(QStringLiteral("сервер не вернул номер отчёта"));
    return id.toString();
}

ReportUploader::ReportUploader(QUrl baseUrl, QByteArray apiKey, QNetworkAccessManager* client)
    : _baseUrl(std::move(baseUrl)), _apiKey(std::move(apiKey)), _client(client) {}

std::optional<ReportUploader> ReportUploader::fromEnvironment(QNetworkAccessManager* client) {
    const QUrl base(QString::fromLatin1(ReportServiceSettings::base));
    const QByteArray key(ReportServiceSettings::apiKey);
    if (base.isEmpty() || !base.isValid() || key.isEmpty()) return std::nullopt;
    return ReportUploader(base, key, client);
}

// Resolution replaces whatever follows the base path's last slash: "/api/" gives
// "/api/v1/reports", while "/api" would give "/v1/reports".
QUrl ReportUploader::requestUrl() const { return _baseUrl.resolved(QUrl(QStringLiteral("v1/reports"))); }

QFuture<QString> ReportUploader::send(const QString& comment, const QString& contact,
                                      const QList<DiagnosticReport::Section>& sections,
                                      const QString& journalTail) const {
    // QPromise can only be moved, so shared ownership lets both handlers below hold it and keeps
    // it alive after `send` returns.
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();

    QByteArray log;
    try {
        log = gzipCompress(journalTail.toUtf8(), 6);
    } catch (const std::exception& e) {
        // A compression failure is delivered through an already finished future, so callers handle
        // it the same way as a network failure.
        promise->setException(ReportError(QStringLiteral("не удалось сжать журнал: ") + QString::fromUtf8(e.what())));
        promise->finish();
        return future;
    }

    auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    body->append(textPart("info", DiagnosticReport::infoJson(sections)));
    body->append(textPart("comment", comment.trimmed().toUtf8()));
    body->append(textPart("contact", contact.trimmed().toUtf8()));
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QByteArrayLiteral("form-data; name=\"log\"; filename=\"journal.log.gz\""));
    file.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    file.setBody(log);
    body->append(file);

    QNetworkRequest request(requestUrl());
    // A redirect would carry the access key elsewhere: it is answered like any other status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader(QByteArrayLiteral("X-Api-Key"), _apiKey);
    // Once the answer has started, a body that stalls for as long is given up as well.
    request.setTransferTimeout(int(defaultAnswerLimit.count()));
    QNetworkReply* reply = _client->post(request, body);
    // The multipart body must exist for as long as the reply reads from it; as the reply's child
    // it is deleted together with it.
    body->setParent(reply);

    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    auto settled = std::make_shared<bool>(false);
    // Rounded up to whole seconds for the message: 60000 ms gives 60, and 1500 ms gives 2 rather
    // than 1.
    const int seconds = int((_answerLimit.count() + 999) / 1000);
    QObject::connect(limit, &QTimer::timeout, reply, [promise, settled, reply, seconds] {
        if (*settled) return;
        *settled = true;
        promise->setException(ReportError(QStringLiteral("сервер не ответил за %1 с").arg(seconds)));
        promise->finish();
        // Aborting emits `finished`, so the flag has to be set before this call; the other handler
        // then merely schedules the reply's deletion.
        reply->abort();
    });
    // The limit holds until the answer starts: its status line and headers.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, limit, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::finished, reply, [promise, settled, reply, limit] {
        reply->deleteLater();
        limit->stop();
        if (*settled) return;
        *settled = true;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A status alone is not enough: the connection can break after the headers arrived, and a
        // partial body must not be parsed as an answer.
        if (!status.isValid() || isLinkError(reply->error())) {
            promise->setException(ReportError(reply->errorString()));
        } else {
            try {
                promise->addResult(readAnswer(status.toInt(), reply->readAll()));
            } catch (const ReportError& e) {
                promise->setException(e);
            }
        }
        promise->finish();
    });
    limit->start(_answerLimit);
    return future;
}
