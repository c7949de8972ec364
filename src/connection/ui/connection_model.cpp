/*
 * Backs the connection screen: it mirrors the radio session's state and figures, lists recent,
 * network, Bluetooth and serial endpoints, and starts connections to them. The session, settings
 * and recent list are followed by signals set up once in _follow, while a one-second timer
 * refreshes the figures that change unannounced. Rows from the four lists meet in
 * _connectEndpoint, and a typed address joins them in _connect, which ends any running search
 * before the session connects. Without a provider container the getters return placeholders and
 * the actions on the radio do nothing.
 */
#include "connection/ui/connection_model.h"

#include "app/provider_container.h"
#include "app/recent_connections_model.h"
#include "connection/ui/connection_context.h"
#include "connection/ui/connection_texts.h"
#include "core/async/future_outcome.h"
#include "core/proto/node_id.h"
#include "core/radio/radio_session.h"
#include "core/transport/radio_target.h"
#include "core/transport/serial_ports.h"
#include "nodes/node_providers.h"
#include "nodes/radio_stats_value.h"
#include "settings/setting_values.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/live_sources.h"

namespace {

// The radio service the scan looks for.
const QString radioServiceUuid = QStringLiteral("6ba1b218-15a8-461f-9fa8-5dcae273eafd");

}  // namespace

// _bind runs first because the timer and a discovery object must exist whether or not a context
// ever comes; contextSet then replaces the discovery.
ConnectionModel::ConnectionModel(ConnectionContext* context, QObject* parent) : QObject(parent), ContextLink(context) {
    _bind();
    if (context) contextSet();
}

ConnectionModel::ConnectionModel(ProviderContainer& providers, ConnectionBackends backends, QObject* parent)
    : QObject(parent), ContextLink(nullptr), _providers(&providers), _backends(std::move(backends)) {
    _bind();
    _follow();
}

void ConnectionModel::contextSet() {
    _providers = &context()->container();
    _backends = context()->backends();
    // The one made by _bind was built before the context's backends were known, so it would not
    // use their browser factory.
    _discovery = std::make_unique<NetDiscovery>(_backends.browsers);
    _follow();
}

ConnectionModel::~ConnectionModel() {
    // Neither waited for: results that arrive later find no screen.
    if (_discovery && _discovery->isRunning()) (void)_discovery->stop();
    // Looks at _central itself rather than calling _ble(), which would create a central just to
    // tear the screen down.
    if (_scanning && _central) (void)_central->stopScan();
}

void ConnectionModel::_bind() {
    _timer.setInterval(1000);
    connect(&_timer, &QTimer::timeout, this, &ConnectionModel::metricsChanged);
    _discovery = std::make_unique<NetDiscovery>(_backends.browsers);
}

void ConnectionModel::_follow() {
    RadioSession& radio = _providers->radioProvider();
    // The session announces its state sets and its reconnection flag only; the target, the own
    // node id, the uptime and the drops take their new values on the way to a state set, so the
    // card reads them all there.
    connect(&radio, &RadioSession::changed, this, [this] {
        emit statusChanged();
        emit metricsChanged();
    });
    RadioStatsValue* stats = _providers->nodeProviders().radioStats();
    // The stats value may be absent; the figures then read as unavailable.
    if (stats) connect(stats, &RadioStatsValue::changed, this, &ConnectionModel::statsChanged);
    // The radio's figures come from its own node's row, once the radio named its node: the stored
    // nodes are read then if the start still holds them back.
    LiveSources& sources = _providers->liveSources();
    const auto askForOwnNode = [&sources] {
        if (sources.ownNodeNum()) sources.askStoredNodes();
    };
    connect(&sources, &LiveSources::ownNodeNumChanged, this, askForOwnNode);
    // The own node number may already be known, in which case no signal would come to trigger the
    // request.
    askForOwnNode();
    RecentConnectionsModel& recent = _providers->recentConnectionsProvider();
    connect(&recent, &QAbstractItemModel::rowsInserted, this, &ConnectionModel::_applyRecent);
    connect(&recent, &QAbstractItemModel::rowsRemoved, this, &ConnectionModel::_applyRecent);
    connect(&recent, &QAbstractItemModel::rowsMoved, this, &ConnectionModel::_applyRecent);
    connect(&recent, &QAbstractItemModel::modelReset, this, &ConnectionModel::_applyRecent);
    connect(&recent, &QAbstractItemModel::dataChanged, this, &ConnectionModel::_applyRecent);
    // Fills the list with the rows already there; the connections above only report later changes.
    _applyRecent();
    SettingValues& settings = _providers->settingValues();
    connect(&settings, &SettingValues::autoConnectChanged, this, &ConnectionModel::autoConnectChanged);
}

void ConnectionModel::setActive(bool active) {
    // The timer doubles as the active flag, so a repeated call neither restarts the second nor
    // emits again.
    if (active == _timer.isActive()) return;
    if (active) {
        // The figures as they stand now (frames and the last reception move on unannounced), then
        // every second.
        _timer.start();
        emit metricsChanged();
        // The exchange returns the old flag, so ports are listed on the first activation only;
        // later ones keep the rows until refreshPorts is called.
        if (!std::exchange(_listedOnce, true)) refreshPorts();
    } else {
        _timer.stop();
    }
    emit activeChanged();
}

QDateTime ConnectionModel::_now() const { return _backends.now ? _backends.now() : QDateTime::currentDateTime(); }

// Picks the central on first use and keeps it, so the system's Bluetooth is not touched until a
// scan or its stop needs it.
BleCentral& ConnectionModel::_ble() {
    if (!_central) _central = _backends.ble ? _backends.ble : systemBleCentral();
    return *_central;
}

// ---- Status card ---------------------------------------------------------------------------

bool ConnectionModel::hasTarget() const { return _providers && _providers->radioProvider().target().has_value(); }

// Shows the target's title when there is one, else the state in words.
QString ConnectionModel::heading() const {
    if (!_providers) return connection_texts::stateText(RadioState::idle);
    const RadioSession& radio = _providers->radioProvider();
    return radio.target() ? radio.target()->title() : connection_texts::stateText(radio.state());
}

QColor ConnectionModel::stateColor() const {
    return connection_texts::stateColor(_providers ? _providers->radioProvider().state() : RadioState::idle);
}

QString ConnectionModel::secondLine() const {
    if (!hasTarget()) return {};
    const RadioSession& radio = _providers->radioProvider();
    const QString state = connection_texts::stateText(radio.state());
    // The own node's id comes in front once the radio has told its number; until then the state
    // stands alone.
    return radio.myNodeNum() ? nodeIdString(*radio.myNodeNum()) + QStringLiteral(" · ") + state : state;
}

QString ConnectionModel::buttonText() const {
    if (!hasTarget()) return {};
    // Any state other than idle offers to disconnect, a connection still being made included.
    // pressStatusButton tests the same condition, so the button does what it says.
    return _providers->radioProvider().state() == RadioState::idle ? QStringLiteral("Подключить")
                                                                   : QStringLiteral("Отключить");
}

bool ConnectionModel::autoReconnect() const { return _providers && _providers->radioProvider().autoReconnect(); }

QString ConnectionModel::uptimeText() const {
    // Elapsed times are worked out at each read from a fixed start, so metricsChanged every second
    // is enough to make them run.
    return _providers ? connection_texts::elapsedText(_providers->radioProvider().connectedAt(), _now())
                      : QStringLiteral("—");
}

QString ConnectionModel::lastRxText() const {
    return _providers ? connection_texts::elapsedText(_providers->radioProvider().lastRxAt(), _now())
                      : QStringLiteral("—");
}

QString ConnectionModel::framesText() const {
    return QString::number(_providers ? _providers->radioProvider().framesReceived() : 0);
}

QString ConnectionModel::dropsText() const {
    return QString::number(_providers ? _providers->radioProvider().dropCount() : 0);
}

void ConnectionModel::pressStatusButton() {
    if (!hasTarget()) return;
    RadioSession& radio = _providers->radioProvider();
    if (radio.state() == RadioState::idle)
        (void)radio.reconnect();
    else
        (void)radio.disconnectRadio();
}

void ConnectionModel::setAutoReconnect(bool on) {
    if (_providers) _providers->setAutoReconnect(on);
}

// ---- Figures ---------------------------------------------------------------------------------

namespace {
// Has two levels of absence: a null pointer means there is no stats value at all, an empty
// optional that it holds no figures yet. statsAvailable checks both.
const std::optional<RadioStats>* statsOf(ProviderContainer* providers) {
    if (!providers) return nullptr;
    RadioStatsValue* value = providers->nodeProviders().radioStats();
    return value ? &value->stats() : nullptr;
}
}  // namespace

bool ConnectionModel::statsAvailable() const {
    const auto* stats = statsOf(_providers);
    return stats && stats->has_value();
}

QString ConnectionModel::statNodes() const {
    // The first dereference is of the pointer, the second of the optional, and both hold only
    // after statsAvailable. The getters below follow the same pattern.
    return statsAvailable() ? QString::number((*statsOf(_providers))->radioNodes) : QString();
}

QString ConnectionModel::statOnline() const {
    return statsAvailable() ? QString::number((*statsOf(_providers))->recentNodes) : QString();
}

QString ConnectionModel::statChannels() const {
    return statsAvailable() ? QString::number((*statsOf(_providers))->activeChannels) : QString();
}

QString ConnectionModel::statBattery() const {
    return statsAvailable() ? connection_texts::batteryText((*statsOf(_providers))->battery) : QString();
}

bool ConnectionModel::statOnMains() const {
    return statsAvailable() && connection_texts::batteryOnMains((*statsOf(_providers))->battery);
}

QString ConnectionModel::statChUtil() const {
    return statsAvailable() ? connection_texts::percentText((*statsOf(_providers))->channelUtilization) : QString();
}

QString ConnectionModel::statAirUtil() const {
    return statsAvailable() ? connection_texts::percentText((*statsOf(_providers))->airUtilTx) : QString();
}

// ---- Recent endpoints ------------------------------------------------------------------------

void ConnectionModel::_applyRecent() {
    // Rebuilds the whole list for any change of the recent model, so inserts, moves and edits need
    // no handling of their own. Row n here is then the nth recent connection.
    QList<ConnectionRow> rows;
    if (_providers)
        for (const RecentConnection& recent : _providers->recentConnectionsProvider().rows())
            rows.append(connection_texts::recentRow(recent));
    _recent.setRows(rows);
}

// Reads as on while there is no container.
bool ConnectionModel::autoConnect() const { return !_providers || _providers->settingValues().autoConnect(); }

void ConnectionModel::setAutoConnect(bool on) {
    // Writes the stored setting only; no signal is emitted here, as the page hears of the change
    // through SettingValues.
    if (_providers) _providers->appSettings().setConnectionAutoConnect(on);
}

void ConnectionModel::connectRecent(int row) { _connectEndpoint(_recent.at(row)); }

void ConnectionModel::forgetRecent(int row) {
    // The row's own kind and address identify the entry to delete. The list is not touched here:
    // it changes when the recent model announces the removal.
    const auto found = _recent.at(row);
    if (!found || !_providers) return;
    (void)_providers->databaseProvider().forgetRecent(found->kind, found->address);
}

// ---- Connecting ------------------------------------------------------------------------------

void ConnectionModel::_connectEndpoint(const std::optional<ConnectionRow>& row) {
    // An empty row stands for an index without an entry, and a kind name that is not recognised
    // ends the call too; neither starts a connection.
    if (!row) return;
    const auto kind = endpointKindFromName(row->kind);
    if (!kind) return;
    _connect(Endpoint(*kind, row->address, row->name).toTarget(_backends.links));
}

void ConnectionModel::connectNet(int row) { _connectEndpoint(_netNodes.at(row)); }
void ConnectionModel::connectBle(int row) { _connectEndpoint(_bleDevices.at(row)); }
void ConnectionModel::connectSerial(int row) { _connectEndpoint(_ports.at(row)); }

void ConnectionModel::connectTcp(const QString& text) {
    // Text that gives no endpoint is ignored without a message.
    if (const auto endpoint = connection_texts::typedTcpEndpoint(text)) _connect(endpoint->toTarget(_backends.links));
}

// Connects in three steps: stop the scan, stop the network discovery, then call the session. Each
// waits for the one before, so the connection attempt starts with neither search running.
void ConnectionModel::_connect(const RadioTarget& target) {
    if (!_providers) return;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Finishes when the attempt is over, not when it succeeded: the callback below ignores the
    // result of connectTo. A later call replaces it with its own future.
    _lastConnect = promise->future();
    QFuture<void> scanStopped = readyFuture();
    if (_scanning) {
        // Cleared before the stop has finished, so the page shows the scan as ended at once and a
        // second call does not stop it again.
        _scanning = false;
        scanStopped = _ble().stopScan();
        emit bleChanged();
    }
    QPointer<ConnectionModel> self(this);
    ProviderContainer* providers = _providers;
    // Captures the container, target and promise but not this model, and waits with the session as
    // context, so the attempt is not tied to the screen once it has begun.
    auto connectNow = [providers, target, promise] {
        whenFinished(providers->radioProvider().connectTo(target), &providers->radioProvider(),
                     [promise](const QFuture<void>&) { promise->finish(); });
    };
    whenFinished(scanStopped, this, [this, connectNow, promise](const QFuture<void>&) {
        if (_discovery && _discovery->isRunning()) {
            whenFinished(_discovery->stop(), this, [this, connectNow](const QFuture<void>&) {
                emit netChanged();
                connectNow();
            });
            // The callback above connects once discovery has stopped; going on would connect
            // twice.
            return;
        }
        connectNow();
    });
}

// ---- Network discovery -----------------------------------------------------------------------

void ConnectionModel::toggleNet() {
    // A running discovery is stopped, with the page told both now and when the stop is through.
    // Otherwise the old error and rows are cleared before a new one starts.
    if (_discovery->isRunning()) {
        whenFinished(_discovery->stop(), this, [this](const QFuture<void>&) { emit netChanged(); });
        emit netChanged();
        return;
    }
    _netError.clear();
    _netNodes.setRows({});
    // The node callback is held by the discovery and not bound to this object by a context, so it
    // checks for itself that the model still exists.
    QPointer<ConnectionModel> self(this);
    const QFuture<void> started = _discovery->start([self](const QList<NetNode>& nodes) {
        if (!self) return;
        QList<ConnectionRow> rows;
        for (const NetNode& node : nodes) rows.append(connection_texts::netRow(node));
        // The callback brings the full list of nodes, so the rows are replaced, not added to.
        self->_netNodes.setRows(rows);
    });
    emit netChanged();
    whenFinished(started, this, [this](const QFuture<void>& done) {
        if (const auto error = futureError(done)) {
            // A failed start is still stopped before the error is shown. The text is copied into
            // the callback because `error` ends with this block.
            whenFinished(_discovery->stop(), this, [this, text = error->message()](const QFuture<void>&) {
                _netError = QStringLiteral("Поиск в сети: ") + text;
                emit netChanged();
            });
            return;
        }
        emit netChanged();
    });
}

// ---- Bluetooth LE scan -----------------------------------------------------------------------

void ConnectionModel::toggleScan() {
    if (_scanning) {
        _scanning = false;
        whenFinished(_ble().stopScan(), this, [this](const QFuture<void>&) { emit bleChanged(); });
        emit bleChanged();
        return;
    }
    _startScan();
}

// Goes through permissions, adapter state and the start itself, each only after the one before
// succeeded. A failure at any step sets _bleError, announces it and leaves _scanning false.
void ConnectionModel::_startScan() {
    _bleError.clear();
    emit bleChanged();
    BleCentral& ble = _ble();
    // Returns true when the step failed and has been reported, so the caller only has to leave.
    auto fail = [this](const QFuture<void>& done) {
        const auto error = futureError(done);
        if (!error) return false;
        _bleError = QStringLiteral("Сканирование: ") + error->message();
        emit bleChanged();
        return true;
    };
    whenFinished(ble.requestPermissions(), this, [this, fail](const QFuture<void>& permitted) {
        if (fail(permitted)) return;
        whenFinished(_ble().adapterState(), this, [this](const QFuture<BleAdapterState>& stateDone) {
            if (const auto error = futureError(stateDone)) {
                _bleError = QStringLiteral("Сканирование: ") + error->message();
                emit bleChanged();
                return;
            }
            const BleAdapterState state = stateDone.result();
            if (state != BleAdapterState::poweredOn) {
                _bleError = QStringLiteral("Bluetooth: ") + bleAdapterStateName(state);
                emit bleChanged();
                return;
            }
            // Cleared only now that the adapter is on: a refused permission or a switched-off
            // adapter leaves the former results in the list.
            _found.clear();
            _bleDevices.setRows({});
            // Connected once for the model's life, since a second connection would handle each
            // result twice. It comes before startScan so that the earliest results are not missed.
            if (!std::exchange(_subscribed, true))
                connect(&_ble(), &BleCentral::scanResult, this, &ConnectionModel::_onScanResult);
            whenFinished(_ble().startScan({radioServiceUuid}), this, [this](const QFuture<void>& started) {
                if (const auto error = futureError(started)) {
                    _bleError = QStringLiteral("Сканирование: ") + error->message();
                    emit bleChanged();
                    return;
                }
                // Set only after the start succeeded, as toggleScan, _connect and the destructor
                // take it to mean there is a scan to stop.
                _scanning = true;
                emit bleChanged();
            });
        });
    });
}

// Keeps one entry per device id, with the latest result in the place of the first. After A, B and
// again A the list is the new A, then B, so rows do not jump while the user aims at one.
void ConnectionModel::_onScanResult(const BleScanResult& result) {
    bool replaced = false;
    for (BleScanResult& found : _found)
        if (found.deviceId == result.deviceId) {
            found = result;
            replaced = true;
        }
    if (!replaced) _found.append(result);
    QList<ConnectionRow> rows;
    rows.reserve(_found.size());
    for (const BleScanResult& found : _found) rows.append(connection_texts::bleRow(found));
    _bleDevices.setRows(rows);
}

// ---- Serial ports ----------------------------------------------------------------------------

QString ConnectionModel::portsTitle() const { return connection_texts::portsTitle(_portCount); }

void ConnectionModel::refreshPorts() {
    // An empty listPorts means the system's own listing.
    const QFuture<QList<SerialPortInfo>> listing = _backends.listPorts ? _backends.listPorts() : listSerialPorts();
    // The system's listing is read at once: its rows are there when the page is first laid out.
    if (listing.isFinished()) {
        _applyPorts(listing);
        return;
    }
    whenFinished(listing, this, [this](const QFuture<QList<SerialPortInfo>>& done) { _applyPorts(done); });
}

void ConnectionModel::_applyPorts(const QFuture<QList<SerialPortInfo>>& listing) {
    // A failed listing keeps the former rows and count and only adds the error; the next good one
    // clears it.
    if (const auto error = futureError(listing)) {
        _serialError = QStringLiteral("Порты: ") + error->message();
        emit serialChanged();
        return;
    }
    const QList<SerialPortInfo> found = listing.result();
    QList<ConnectionRow> rows;
    for (const SerialPortInfo& port : found) rows.append(connection_texts::serialRow(port));
    _ports.setRows(rows);
    // Set together with the rows and before the signal, so that the title read on serialChanged
    // fits the list.
    _portCount = found.size();
    _serialError.clear();
    emit serialChanged();
}
