#pragma once

#include <QObject>

#include <memory>

class ProviderContainer;
class ReportFlow;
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

private:
    ProviderContainer& _providers;
    std::unique_ptr<ReportProviders> _reports;
};
