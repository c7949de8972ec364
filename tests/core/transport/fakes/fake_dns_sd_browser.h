#pragma once

#include "core/transport/dns_sd_browser.h"
#include "core/transport/net_discovery.h"

#include <functional>
#include <optional>

// A DNS-SD browse in memory: the test sets the services it "finds".
class FakeDnsSdBrowser : public DnsSdBrowser {
    Q_OBJECT

public:
    using DnsSdBrowser::DnsSdBrowser;

    QFuture<void> start(const QString& serviceType) override;
    QFuture<void> stop() override;
    QList<DnsSdService> services() const override { return _services; }

    // Replaces the list and reports the change.
    void setServices(const QList<DnsSdService>& services);

    std::optional<QString> startError;
    const QString& serviceType() const { return _serviceType; }
    bool isRunning() const { return _running; }
    int startCount() const { return _startCount; }
    int stopCount() const { return _stopCount; }

    // A factory for NetDiscovery that makes browsers and reports each through `created`.
    static NetDiscovery::BrowserFactory factory(std::function<void(FakeDnsSdBrowser*)> created);

private:
    QList<DnsSdService> _services;
    QString _serviceType;
    bool _running = false;
    int _startCount = 0;
    int _stopCount = 0;
};
