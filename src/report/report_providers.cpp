/*
 * Creates the report service's shared uploader on first use and gives it, with a collecting
 * callback, to each new flow.
 */
#include "report/report_providers.h"

#include "report/platform_facts.h"
#include "report/report_collector.h"

#include <QNetworkAccessManager>

ReportProviders::ReportProviders(ProviderContainer& providers, QObject* parent)
    : QObject(parent), _providers(providers) {}

ReportProviders::~ReportProviders() = default;

const std::optional<ReportUploader>& ReportProviders::reportUploaderProvider() {
    // The outer optional records that the settings were read, the inner one whether they gave an
    // uploader, so a "none" result is remembered too.
    if (!_uploader) {
        _client = std::make_unique<QNetworkAccessManager>();
        _uploader = ReportUploader::fromEnvironment(_client.get());
    }
    return *_uploader;
}

std::unique_ptr<ReportFlow> ReportProviders::reportFlowProvider() {
    ProviderContainer* providers = &_providers;
    // The callback holds a bare pointer to the container, which must outlive any use of the
    // callback.
    return std::make_unique<ReportFlow>([providers] { return collectReport(*providers, PlatformFacts::current()); },
                                        reportUploaderProvider());
}
