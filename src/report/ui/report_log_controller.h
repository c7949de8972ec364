#pragma once

#include "kit/context_link.h"

#include "report/ui/report_log_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

class ReportContext;

// The page of a report's whole journal tail, pushed above the report's page: the lines of the
// report on screen (none while no report page is shown).
class ReportLogController : public QObject, public ContextLink<ReportContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(ReportLogModel* lines READ lines NOTIFY linesChanged)

public:
    // Over the context (made by QML: of the context attached to its engine).
    explicit ReportLogController(ReportContext* context = nullptr, QObject* parent = nullptr);

    ReportLogModel* lines();

signals:
    void linesChanged();

private:
    void contextSet() override;
    ReportLogModel _none;
};
