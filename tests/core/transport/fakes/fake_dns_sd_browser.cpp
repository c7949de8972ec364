/*
 * Scripts a DNS-SD browse for tests: start and stop only count calls and switch a running flag,
 * while setServices emits a change whether or not the browse runs.
 */
#include "core/transport/fakes/fake_dns_sd_browser.h"

#include "core/async/future_outcome.h"

QFuture<void> FakeDnsSdBrowser::start(const QString& serviceType) {
    ++_startCount;
    _serviceType = serviceType;
    // A refused start is still counted and its type recorded, but the browse is not marked as
    // running.
    if (startError) return failedFuture(LinkError(*startError));
    _running = true;
    return readyFuture();
}

QFuture<void> FakeDnsSdBrowser::stop() {
    ++_stopCount;
    _running = false;
    return readyFuture();
}

void FakeDnsSdBrowser::setServices(const QList<DnsSdService>& services) {
    _services = services;
    emit servicesChanged();
}

NetDiscovery::BrowserFactory FakeDnsSdBrowser::factory(std::function<void(FakeDnsSdBrowser*)> created) {
    return [created = std::move(created)]() -> std::unique_ptr<DnsSdBrowser> {
        auto browser = std::make_unique<FakeDnsSdBrowser>();
        if (created) created(browser.get());
        return browser;
    };
}
