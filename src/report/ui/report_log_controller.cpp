/*
 * Forwards the context's currently shown journal model to QML and repeats its change signal as its
 * own.
 */
#include "report/ui/report_log_controller.h"

#include "report/ui/report_context.h"

ReportLogController::ReportLogController(ReportContext* context, QObject* parent)
    : QObject(parent), ContextLink(context) {
    if (context) contextSet();
}

void ReportLogController::contextSet() {
    connect(context(), &ReportContext::shownLogChanged, this, &ReportLogController::linesChanged);
    emit linesChanged();
}

ReportLogModel* ReportLogController::lines() {
    ReportContext* environment = context();
    ReportLogModel* shown = environment ? environment->shownLog() : nullptr;
    // The empty member model stands in when nothing is shown, so the view is never handed a null
    // model.
    return shown ? shown : &_none;
}
