// One diagnostics report as the report screen goes through it: the report is collected as soon
// as the flow is made, previewed, and sent with the user's comment and contact, as often as the
// user asks after a failed send.
//
//   collecting ──collected──► ready ──send──► sending ──id──► sent
//        └──────failed──────► failed (no report)    └──failed──► failed (the report stays)
//
// Without an uploader (a build without a report service) the flow still collects and previews;
// sending does nothing.
#pragma once

#include "report/diagnostic_report.h"
#include "report/report_uploader.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ReportFlow : public QObject {
    Q_OBJECT
    Q_PROPERTY(Stage stage READ stage NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorTextOrEmpty NOTIFY changed)
    Q_PROPERTY(QString sentId READ sentIdOrEmpty NOTIFY changed)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
    Q_PROPERTY(bool hasUploader READ hasUploader CONSTANT)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(qint64 logLines READ logLines NOTIFY changed)
    Q_PROPERTY(qint64 journalBytes READ journalBytes NOTIFY changed)

public:
    enum class Stage { collecting, ready, sending, sent, failed };
    Q_ENUM(Stage)

    using Collect = std::function<QFuture<DiagnosticReport>()>;

    // Starts the collection at once.
    ReportFlow(Collect collect, std::optional<ReportUploader> uploader, QObject* parent = nullptr);

    Stage stage() const { return _stage; }
    const std::optional<DiagnosticReport>& report() const { return _report; }
    const std::optional<QString>& sentId() const { return _sentId; }
    const std::optional<QString>& errorText() const { return _errorText; }
    const std::optional<ReportUploader>& uploader() const { return _uploader; }

    bool hasReport() const { return _report.has_value(); }
    bool hasUploader() const { return _uploader.has_value(); }
    QString errorTextOrEmpty() const { return _errorText.value_or(QString()); }
    QString sentIdOrEmpty() const { return _sentId.value_or(QString()); }
    // The preview of the collected report; empty without one.
    QString description() const { return _report ? _report->describe() : QString(); }
    // The lines and the UTF-8 size of the journal tail it carries; 0 without a report.
    qint64 logLines() const { return _report ? _report->logLines() : 0; }
    qint64 journalBytes() const { return _journalBytes; }

    // Uploads the collected report with the trimmed comment and contact. Does nothing without a
    // report or an uploader. The stage is not checked: the screen offers sending only when ready
    // or failed.
    Q_INVOKABLE void send(const QString& comment, const QString& contact);

signals:
    void changed();

private:
    void _collect();

    Collect _collectReport;
    std::optional<ReportUploader> _uploader;
    Stage _stage = Stage::collecting;
    std::optional<DiagnosticReport> _report;
    std::optional<QString> _sentId;
    std::optional<QString> _errorText;
    qint64 _journalBytes = 0;
};
