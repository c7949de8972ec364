/*
 * Runs one DNS-SD browser at a time and translates its services to NetNode values. The browser's
 * change signal leads to nodes(), which reads the current services and passes each through
 * netNodeOf(); those that lack a port or host are left out until a later change completes them.
 * The browser object itself marks the running state, so start() creates it and stop() gives it up.
 */
#include "core/transport/net_discovery.h"

#include "core/async/future_outcome.h"
#include "core/transport/mdns_browser.h"

const QString NetDiscovery::serviceType = QStringLiteral("_durazodaze._tcp");

NetDiscovery::NetDiscovery(BrowserFactory browserFactory, QObject* parent)
    : QObject(parent), _browserFactory(std::move(browserFactory)) {
    if (!_browserFactory) _browserFactory = [] { return std::make_unique<MdnsBrowser>(); };
}

NetDiscovery::~NetDiscovery() {
    if (_browser) {
        _browser->disconnect(this);
        // Nothing can wait for the outcome here, as the browser is destroyed right after this
        // body.
        ignoreOutcome(_browser->stop());
    }
}

QList<NetNode> NetDiscovery::nodes() const {
    QList<NetNode> nodes;
    if (!_browser) return nodes;
    for (const DnsSdService& service : _browser->services()) {
        if (const auto node = netNodeOf(service)) nodes.append(*node);
    }
    return nodes;
}

QFuture<void> NetDiscovery::start(NodesAction onNodes) {
    if (_browser) return readyFuture();
    // Stored and connected before its start(), so changes signalled during the start already reach
    // onNodes.
    _browser = _browserFactory();
    QObject::connect(_browser.get(), &DnsSdBrowser::servicesChanged, this, [this, onNodes] {
        if (onNodes) onNodes(nodes());
    });
    const QFuture<void> started = _browser->start(serviceType);
    if (onNodes) onNodes(nodes());
    return started;
}

QFuture<void> NetDiscovery::stop() {
    // Taking the browser out first makes isRunning() false at once, and a new start() can create
    // another while this one is still closing.
    std::unique_ptr<DnsSdBrowser> browser = std::move(_browser);
    if (!browser) return readyFuture();
    browser->disconnect(this);
    const QFuture<void> stopped = browser->stop();
    DnsSdBrowser* raw = browser.release();
    // The released browser lives until its stop has finished; deleteLater() keeps it valid for any
    // of its code still on the call stack.
    whenFinished(stopped, raw, [raw](const QFuture<void>&) { raw->deleteLater(); });
    return stopped;
}

// The first IPv4 address wins over the host name; without one, "radio.local." becomes
// "radio.local".
std::optional<NetNode> netNodeOf(const DnsSdService& service) {
    QString host;
    for (const QHostAddress& address : service.addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            host = address.toString();
            break;
        }
    }
    if (host.isEmpty()) host = service.hostName;
    if (host.endsWith(u'.')) host.chop(1);
    if (!service.port || host.isEmpty()) return std::nullopt;
    return NetNode{discoveryName(host, *service.port, service.name, service.txt), host, *service.port};
}

namespace {

QString _txtText(const QMap<QString, std::optional<QByteArray>>& txt, const QString& key) {
    const auto value = txt.value(key);
    if (!value) return {};
    // Malformed UTF-8 is replaced, never refused.
    return QString::fromUtf8(*value).trimmed();
}

}  // namespace

// With shortname "ab" and id "12345678" the title is "ab_5678"; with id "1234" it stays "ab".
QString discoveryName(const QString& host, int port, const QString& serviceName,
                      const QMap<QString, std::optional<QByteArray>>& txt) {
    QString shortName = _txtText(txt, QStringLiteral("shortname"));
    const QString id = _txtText(txt, QStringLiteral("id"));
    if (id.size() > 4) shortName = shortName.isEmpty() ? id.right(4) : shortName + u'_' + id.right(4);
    if (!shortName.isEmpty()) return shortName;
    const QString instance = serviceName.trimmed();
    if (!instance.isEmpty()) return instance;
    return host + QLatin1Char(':') + QString::number(port);
}
