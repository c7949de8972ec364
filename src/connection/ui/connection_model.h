#pragma once

#include "kit/context_link.h"

#include "connection/ui/connection_backends.h"
#include "connection/ui/connection_rows_model.h"
#include "core/radio/radio_state.h"
#include "core/transport/ble_central.h"
#include "core/transport/link_backends.h"
#include "core/transport/net_discovery.h"
#include "core/transport/serial_port_info.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class ProviderContainer;
class RadioTarget;

class ConnectionContext;

// The view state of the connection screen, alive as long as the screen: the status card of the
// radio session with its metrics and the radio's figures, the recent endpoints, network
// discovery with the typed address, the Bluetooth LE scan and the serial ports. Every connection
// started here first stops a running scan and discovery. Failures show as an error line of the
// card concerned and stay until the next attempt of the same kind.
class ConnectionModel : public QObject, public ContextLink<ConnectionContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // Set by the page while it is shown: a one-second tick for the durations, and the first
    // listing of the serial ports.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

    Q_PROPERTY(bool hasTarget READ hasTarget NOTIFY statusChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY statusChanged)
    Q_PROPERTY(QColor stateColor READ stateColor NOTIFY statusChanged)
    Q_PROPERTY(QString secondLine READ secondLine NOTIFY statusChanged)
    // "Подключить" (reconnect), "Отключить" (disconnect) or "" (no button).
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY statusChanged)
    Q_PROPERTY(bool autoReconnect READ autoReconnect NOTIFY statusChanged)
    Q_PROPERTY(QString uptimeText READ uptimeText NOTIFY metricsChanged)
    Q_PROPERTY(QString lastRxText READ lastRxText NOTIFY metricsChanged)
    Q_PROPERTY(QString framesText READ framesText NOTIFY metricsChanged)
    Q_PROPERTY(QString dropsText READ dropsText NOTIFY metricsChanged)

    Q_PROPERTY(bool statsAvailable READ statsAvailable NOTIFY statsChanged)
    Q_PROPERTY(QString statNodes READ statNodes NOTIFY statsChanged)
    Q_PROPERTY(QString statOnline READ statOnline NOTIFY statsChanged)
    Q_PROPERTY(QString statChannels READ statChannels NOTIFY statsChanged)
    Q_PROPERTY(QString statBattery READ statBattery NOTIFY statsChanged)
    Q_PROPERTY(bool statOnMains READ statOnMains NOTIFY statsChanged)
    Q_PROPERTY(QString statChUtil READ statChUtil NOTIFY statsChanged)
    Q_PROPERTY(QString statAirUtil READ statAirUtil NOTIFY statsChanged)

    Q_PROPERTY(ConnectionRowsModel* recent READ recent CONSTANT)
    Q_PROPERTY(bool autoConnect READ autoConnect NOTIFY autoConnectChanged)

    Q_PROPERTY(bool discovering READ discovering NOTIFY netChanged)
    Q_PROPERTY(QString netError READ netError NOTIFY netChanged)
    Q_PROPERTY(ConnectionRowsModel* netNodes READ netNodes CONSTANT)

    Q_PROPERTY(bool scanning READ scanning NOTIFY bleChanged)
    Q_PROPERTY(QString bleError READ bleError NOTIFY bleChanged)
    Q_PROPERTY(ConnectionRowsModel* bleDevices READ bleDevices CONSTANT)

    Q_PROPERTY(QString portsTitle READ portsTitle NOTIFY serialChanged)
    Q_PROPERTY(QString serialError READ serialError NOTIFY serialChanged)
    Q_PROPERTY(ConnectionRowsModel* ports READ ports CONSTANT)

public:
    // Over the context's provider container and backends (made by QML: of the context attached
    // to its engine).
    explicit ConnectionModel(ConnectionContext* context = nullptr, QObject* parent = nullptr);
    ConnectionModel(ProviderContainer& providers, ConnectionBackends backends, QObject* parent = nullptr);
    // Stops discovery and a running scan (neither waited for).
    ~ConnectionModel() override;

    bool active() const { return _timer.isActive(); }
    void setActive(bool active);

    bool hasTarget() const;
    QString heading() const;
    // The colour of the radio state's dot.
    QColor stateColor() const;
    QString secondLine() const;
    QString buttonText() const;
    bool autoReconnect() const;
    QString uptimeText() const;
    QString lastRxText() const;
    QString framesText() const;
    QString dropsText() const;

    bool statsAvailable() const;
    QString statNodes() const;
    QString statOnline() const;
    QString statChannels() const;
    QString statBattery() const;
    bool statOnMains() const;
    QString statChUtil() const;
    QString statAirUtil() const;

    ConnectionRowsModel* recent() { return &_recent; }
    bool autoConnect() const;

    bool discovering() const { return _discovery && _discovery->isRunning(); }
    QString netError() const { return _netError; }
    ConnectionRowsModel* netNodes() { return &_netNodes; }

    bool scanning() const { return _scanning; }
    QString bleError() const { return _bleError; }
    ConnectionRowsModel* bleDevices() { return &_bleDevices; }

    QString portsTitle() const;
    QString serialError() const { return _serialError; }
    ConnectionRowsModel* ports() { return &_ports; }

    // The status card's button: reconnect while idle, disconnect otherwise.
    Q_INVOKABLE void pressStatusButton();
    Q_INVOKABLE void setAutoReconnect(bool on);
    Q_INVOKABLE void setAutoConnect(bool on);

    Q_INVOKABLE void connectRecent(int row);
    Q_INVOKABLE void forgetRecent(int row);
    Q_INVOKABLE void connectNet(int row);
    Q_INVOKABLE void connectBle(int row);
    Q_INVOKABLE void connectSerial(int row);
    // The typed address; a blank text does nothing.
    Q_INVOKABLE void connectTcp(const QString& text);

    Q_INVOKABLE void toggleNet();
    Q_INVOKABLE void toggleScan();
    Q_INVOKABLE void refreshPorts();

    // Completes when the connection started last (after stopping scan and discovery) has been
    // handed to the radio session; for tests.
    [[nodiscard]] QFuture<void> lastConnect() const { return _lastConnect; }

signals:
    void activeChanged();
    void statusChanged();
    void metricsChanged();
    void statsChanged();
    void autoConnectChanged();
    void netChanged();
    void bleChanged();
    void serialChanged();

private:
    void contextSet() override;
    void _bind();
    void _follow();
    void _connect(const RadioTarget& target);
    void _connectEndpoint(const std::optional<ConnectionRow>& row);
    void _applyRecent();
    void _applyPorts(const QFuture<QList<SerialPortInfo>>& listing);
    void _startScan();
    void _onScanResult(const BleScanResult& result);
    QDateTime _now() const;
    BleCentral& _ble();

    ProviderContainer* _providers = nullptr;
    ConnectionBackends _backends;
    QTimer _timer;
    bool _listedOnce = false;

    ConnectionRowsModel _recent;

    std::unique_ptr<NetDiscovery> _discovery;
    QString _netError;
    ConnectionRowsModel _netNodes;

    std::shared_ptr<BleCentral> _central;
    bool _subscribed = false;
    bool _scanning = false;
    QString _bleError;
    QList<BleScanResult> _found;
    ConnectionRowsModel _bleDevices;

    std::optional<qsizetype> _portCount;
    QString _serialError;
    ConnectionRowsModel _ports;

    QFuture<void> _lastConnect;
};
