/*
 * Drives the report page from a single report flow. Each `changed` of the flow passes through
 * `_onFlowChanged`, which fills the journal model once and emits the page's own `changed`,
 * whereupon QML reads the properties again. The visible state is not stored: `view` derives it
 * from the flow on each read. With a context, the page also publishes its journal model there and
 * withdraws it on destruction.
 */
#include "report/ui/report_page_model.h"

#include "app/provider_container.h"
#include "core/proto/russian_plural.h"
#include "report/report_providers.h"
#include "report/ui/report_context.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <cmath>

// A failed upload keeps the preview and allows another try, because `failed` counts as sendable
// while the report exists. The error line is held back during collecting and sending, so an old
// error does not show beside a new attempt.
ReportView ReportView::of(ReportFlow::Stage stage, bool hasReport, bool hasUploader, const QString& errorText) {
    ReportView view;
    view.sent = stage == ReportFlow::Stage::sent;
    view.preview = hasReport && !view.sent;
    view.previewSpinner = !hasReport && !view.sent;
    view.sending = stage == ReportFlow::Stage::sending;
    view.canSend =
        hasUploader && hasReport && (stage == ReportFlow::Stage::ready || stage == ReportFlow::Stage::failed);
    if (!errorText.isEmpty() && !view.sent && !view.sending && stage != ReportFlow::Stage::collecting)
        view.errorLine = QStringLiteral("Ошибка: ") + errorText;
    return view;
}

ReportPageModel::ReportPageModel(ReportContext* context, QObject* parent) : QObject(parent), ContextLink(context) {
    if (context) contextSet();
}

ReportPageModel::ReportPageModel(std::unique_ptr<ReportFlow> flow, QObject* parent)
    : QObject(parent), ContextLink(nullptr) {
    _useFlow(std::move(flow));
}

void ReportPageModel::contextSet() {
    _useFlow(context()->newFlow());
    context()->setShownLog(&_log);
}

void ReportPageModel::_useFlow(std::unique_ptr<ReportFlow> flow) {
    _flow = std::move(flow);
    if (_flow) {
        connect(_flow.get(), &ReportFlow::changed, this, &ReportPageModel::_onFlowChanged);
        // Called once by hand to pick up whatever state the flow reached before the connection was
        // made.
        _onFlowChanged();
    }
}

ReportPageModel::~ReportPageModel() {
    // Another page may have published its own model since, so the context is cleared only if it
    // still points to this one.
    if (ReportContext* environment = context(); environment && environment->shownLog() == &_log)
        environment->setShownLog(nullptr);
}

ReportView ReportPageModel::view() const {
    if (!_flow) return ReportView::of(ReportFlow::Stage::collecting, false, false, QString());
    return ReportView::of(_flow->stage(), _flow->hasReport(), _flow->hasUploader(), _flow->errorTextOrEmpty());
}

void ReportPageModel::_onFlowChanged() {
    // Loading once matters because `setText` resets the model, which would disturb the list at
    // each later stage change.
    if (!_logLoaded && _flow->report()) {
        _logLoaded = true;
        _log.setText(_flow->report()->journalTail());
    }
    emit changed();
}

QString ReportPageModel::logSummaryOf(const QString& tail) {
    const qint64 lines = tail.count(QLatin1Char('\n'));
    // The size is in UTF-16 units, not encoded bytes, and rounds to the nearest: 1536 units are
    // 1.5 and show as 2.
    const qint64 kib = std::llround(double(tail.size()) / 1024.0);
    return QString::number(lines) + QLatin1Char(' ') +
           russianPlural(lines, QStringLiteral("строка"), QStringLiteral("строки"), QStringLiteral("строк")) +
           QStringLiteral(", ") + QString::number(kib) + QStringLiteral(" КБ");
}

QString ReportPageModel::logSummary() const {
    return _flow && _flow->report() ? logSummaryOf(_flow->report()->journalTail()) : QString();
}

void ReportPageModel::send(const QString& description, const QString& contact) {
    // Checked here too, so a call from QML during an upload or after success does nothing.
    if (!_flow || !canSend()) return;
    _flow->send(limited(description, maxDescription), limited(contact, maxContact));
}

void ReportPageModel::copyNumber() const {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(sentId());
}
