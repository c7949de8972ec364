#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class ProviderContainer;
class ReportFlow;
class ReportLogModel;
class ReportProviders;

// What the report screen reaches of the program: the report's providers over the run's provider
// container, made when the first report is begun. The shell makes one and attaches it to the
// engine of its window; a test makes its own. Without one the page collects nothing.
class ReportContext : public QObject {
    Q_OBJECT

public:
    explicit ReportContext(ProviderContainer& providers, QObject* parent = nullptr);
    ~ReportContext() override;

    // A new report's flow.
    std::unique_ptr<ReportFlow> newFlow();

    // The journal tail of the report on screen, for the page that shows it whole (pushed above
    // the report's page); null while no report page is shown.
    ReportLogModel* shownLog() const;
    void setShownLog(ReportLogModel* log);

signals:
    void shownLogChanged();

private:
    QPointer<ReportLogModel> _shownLog;
    ProviderContainer& _providers;
    std::unique_ptr<ReportProviders> _reports;
};
