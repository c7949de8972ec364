#pragma once

#include "core/transport/dns_sd_browser.h"
#include "core/transport/net_node.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// Finds radios on the local network by DNS-SD ("_durazodaze._tcp") and reports them as
// NetNode values: at once when started, then on every change of what the browse sees.
class NetDiscovery : public QObject {
    Q_OBJECT

public:
    using BrowserFactory = std::function<std::unique_ptr<DnsSdBrowser>()>;
    using NodesAction = std::function<void(const QList<NetNode>&)>;

    static const QString serviceType;

    // `browserFactory` makes the DNS-SD browser; by default the multicast DNS one.
    explicit NetDiscovery(BrowserFactory browserFactory = {}, QObject* parent = nullptr);
    ~NetDiscovery() override;

    // Starts a browse unless one runs (then nothing happens and `onNodes` is not used).
    // Errors of starting reach the caller; the browse then stays stored until stop().
    [[nodiscard]] QFuture<void> start(NodesAction onNodes);
    // Stops the running browse, if any.
    [[nodiscard]] QFuture<void> stop();
    bool isRunning() const { return _browser != nullptr; }

    QList<NetNode> nodes() const;

private:
    BrowserFactory _browserFactory;
    std::unique_ptr<DnsSdBrowser> _browser;
};

// The radio a found service stands for, or nothing when it has no port or no host.
std::optional<NetNode> netNodeOf(const DnsSdService& service);

// The title of a found service: TXT "shortname", with "_" and the last four characters of
// TXT "id" when that has more than four; else the instance name; else host:port.
QString discoveryName(const QString& host, int port, const QString& serviceName,
                      const QMap<QString, std::optional<QByteArray>>& txt);
