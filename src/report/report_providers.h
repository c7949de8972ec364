// The report service's shared values: the one uploader of the run (none in a build without a
// report service) and a fresh report flow for each opening of the report screen.
#pragma once

#include "report/report_flow.h"
#include "report/report_uploader.h"

#include <QObject>

#include <memory>
#include <optional>

class ProviderContainer;
class QNetworkAccessManager;

class ReportProviders : public QObject {
    Q_OBJECT

public:
    explicit ReportProviders(ProviderContainer& providers, QObject* parent = nullptr);
    ~ReportProviders() override;

    // The uploader built from the build settings, made on the first call and kept for the run.
    const std::optional<ReportUploader>& reportUploaderProvider();
    // A new flow that collects a report at once; the caller owns it and drops it with its screen.
    std::unique_ptr<ReportFlow> reportFlowProvider();

private:
    ProviderContainer& _providers;
    std::unique_ptr<QNetworkAccessManager> _client;
    std::optional<std::optional<ReportUploader>> _uploader;
};
