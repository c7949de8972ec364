#pragma once

#include "kit/context_link.h"

#include "report/report_flow.h"
#include "report/ui/report_log_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <memory>

class ProviderContainer;

// What the report screen shows in a stage of its flow.
struct ReportView {
    bool previewSpinner = true;  // the preview waits for the report
    bool preview = false;        // the facts and the journal row
    bool canSend = false;        // "Отправить" is enabled
    bool sending = false;        // the button's spinner
    bool sent = false;           // the sent view replaces the form
    QString errorLine;           // "Ошибка: " + the flow's error, or empty

    bool operator==(const ReportView&) const = default;

    static ReportView of(ReportFlow::Stage stage, bool hasReport, bool hasUploader, const QString& errorText);
};

class ReportContext;

// The report screen's state: a fresh report flow for each opening of the screen (collecting at
// once), its preview texts, the journal tail as lazy lines, and the two typed texts' limits.
class ReportPageModel : public QObject, public ContextLink<ReportContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool previewSpinner READ previewSpinner NOTIFY changed)
    Q_PROPERTY(bool preview READ preview NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool sent READ sent NOTIFY changed)
    Q_PROPERTY(QString errorLine READ errorLine NOTIFY changed)
    Q_PROPERTY(bool noService READ noService CONSTANT)
    Q_PROPERTY(QString facts READ facts NOTIFY changed)
    Q_PROPERTY(QString logSummary READ logSummary NOTIFY changed)
    Q_PROPERTY(QString sentId READ sentId NOTIFY changed)
    Q_PROPERTY(ReportLogModel* logLines READ logLines CONSTANT)
    Q_PROPERTY(int descriptionLimit READ descriptionLimit CONSTANT)
    Q_PROPERTY(int contactLimit READ contactLimit CONSTANT)

public:
    static constexpr int maxDescription = 2000;
    static constexpr int maxContact = 200;

    // A new flow of the context (made by QML: of the context attached to its engine).
    explicit ReportPageModel(ReportContext* context = nullptr, QObject* parent = nullptr);
    explicit ReportPageModel(std::unique_ptr<ReportFlow> flow, QObject* parent = nullptr);
    ~ReportPageModel() override;

    ReportFlow* flow() const { return _flow.get(); }
    ReportView view() const;
    bool previewSpinner() const { return view().previewSpinner; }
    bool preview() const { return view().preview; }
    bool canSend() const { return view().canSend; }
    bool sending() const { return view().sending; }
    bool sent() const { return view().sent; }
    QString errorLine() const { return view().errorLine; }
    bool noService() const { return !_flow || !_flow->hasUploader(); }
    QString facts() const { return _flow ? _flow->description() : QString(); }
    QString logSummary() const;
    QString sentId() const { return _flow ? _flow->sentIdOrEmpty() : QString(); }
    ReportLogModel* logLines() { return &_log; }
    int descriptionLimit() const { return maxDescription; }
    int contactLimit() const { return maxContact; }

    // "N строк, K КБ" of a journal tail, the word in its plural form for N ("1 строка", "2 строки").
    static QString logSummaryOf(const QString& tail);
    // The text cut to at most `limit` characters (a paste or a keystroke beyond it is refused).
    Q_INVOKABLE static QString limited(const QString& text, int limit) { return text.left(limit); }

    Q_INVOKABLE void send(const QString& description, const QString& contact);
    Q_INVOKABLE void copyNumber() const;

signals:
    void changed();

private:
    void contextSet() override;
    void _useFlow(std::unique_ptr<ReportFlow> flow);
    void _onFlowChanged();

    std::unique_ptr<ReportFlow> _flow;
    ReportLogModel _log;
    bool _logLoaded = false;
};
