/*
 * Creates the report providers when a flow is first requested and announces changes of the journal
 * model on screen.
 */
#include "report/ui/report_context.h"

#include "report/report_providers.h"
#include "report/ui/report_log_model.h"

ReportContext::ReportContext(ProviderContainer& providers, QObject* parent) : QObject(parent), _providers(providers) {}

ReportContext::~ReportContext() = default;

std::unique_ptr<ReportFlow> ReportContext::newFlow() {
    if (!_reports) _reports = std::make_unique<ReportProviders>(_providers);
    return _reports->reportFlowProvider();
}

void ReportContext::setShownLog(ReportLogModel* log) {
    if (log == _shownLog) return;
    _shownLog = log;
    emit shownLogChanged();
}

// The QPointer turns null by itself if the model is destroyed, but that emits no signal, so the
// page clears it explicitly.
ReportLogModel* ReportContext::shownLog() const { return _shownLog; }
