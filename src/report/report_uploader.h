// Uploads a diagnostics report to the report service: a multipart POST to <base>/v1/reports with
// the access key in "X-Api-Key" and the fields "info" (the report's sections as JSON), "comment"
// and "contact" (trimmed), then the file "log" ("journal.log.gz": the journal tail, gzip level 6).
//
// The answer must start within 60 seconds of sending. Status 200 or 201 with a JSON object whose
// "id" is non-empty text gives the report's id; everything else fails with ReportError:
// "сервер не вернул номер отчёта", "слишком много отчётов, попробуйте позже" (429),
// "сервер ответил " + status, the time limit or the connection's own error text.
//
// The access key is a build setting. It goes into the request header and nowhere else.
#pragma once

#include "report/diagnostic_report.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

class ReportUploader {
public:
    static constexpr std::chrono::milliseconds defaultAnswerLimit{60'000};

    // An uploader for the service at `baseUrl` (ending in "/") over `client` (not owned; kept
    // for the whole run by whoever made the uploader).
    ReportUploader(QUrl baseUrl, QByteArray apiKey, QNetworkAccessManager* client);

    // The uploader of the report service this build is configured for; none when it has none.
    static std::optional<ReportUploader> fromEnvironment(QNetworkAccessManager* client);

    const QUrl& baseUrl() const { return _baseUrl; }
    QNetworkAccessManager* client() const { return _client; }
    // The address the report is posted to.
    QUrl requestUrl() const;

    // How long the answer may take to start.
    void setAnswerLimit(std::chrono::milliseconds limit) { _answerLimit = limit; }

    // The report id of an answer that came: its status and body. Throws ReportError.
    static QString readAnswer(int status, const QByteArray& body);

    // One upload; answers the report id.
    [[nodiscard]] QFuture<QString> send(const QString& comment, const QString& contact,
                                        const QList<DiagnosticReport::Section>& sections,
                                        const QString& journalTail) const;

private:
    QUrl _baseUrl;
    QByteArray _apiKey;
    QNetworkAccessManager* _client;
    std::chrono::milliseconds _answerLimit = defaultAnswerLimit;
};
