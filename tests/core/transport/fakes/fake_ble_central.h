#pragma once

#include "core/transport/ble_central.h"

#include <QHash>
#include <QList>
#include <QPromise>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

// A Bluetooth LE central in memory with radios that offer the radio's GATT service. A test
// (or a fake radio) queues frames on a device's from-radio characteristic, raises from-number
// notifications, sends log records, and sees every write to to-radio. Faults can be switched
// on per device: failed connects, connects that never finish, discovery that fails the
// first N times, a refused MTU request, failing reads and writes, a dropped connection.
class FakeBleCentral : public BleCentral {
    Q_OBJECT

public:
    struct Device {
        QString name;
        QList<BleService> services;
        std::optional<int> rssi;

        // Faults.
        std::optional<QString> connectError;
        bool connectHangs = false;
        int discoveryFailures = 0;  // this many discoveries fail before one succeeds
        std::optional<QString> mtuError;
        int grantedMtu = 512;
        std::optional<QString> readError;
        std::optional<QString> writeError;
        std::optional<QString> notifyError;

        // Hooks: a write to to-radio (after it is recorded), and each read of from-radio
        // before it is answered.
        std::function<void(const QByteArray&)> onWrite;
        std::function<void()> onRead;

        // State and records.
        bool connected = false;
        QList<QByteArray> fromRadio;  // waiting frames; each read takes the first
        QList<QByteArray> written;    // values written to to-radio
        QSet<QString> notifying;      // characteristic UUIDs (lower case) with notifications on
        int connectCount = 0;
        int disconnectCount = 0;
        int discoveryCount = 0;
        int readCount = 0;
        int emptyReadCount = 0;
    };

    explicit FakeBleCentral(QObject* parent = nullptr);
    ~FakeBleCentral() override;

    // A radio with the service and its to-radio, from-radio and from-number characteristics,
    // plus the log-record one unless `withLogRecords` is false. `upperCase` reports every
    // UUID in upper case.
    Device& addRadio(const QString& deviceId, const QString& name, bool withLogRecords = true, bool upperCase = false);
    // A device without the radio's service.
    Device& addOtherDevice(const QString& deviceId, const QString& name);
    Device& device(const QString& deviceId);
    bool hasDevice(const QString& deviceId) const { return _devices.contains(deviceId); }

    // Queues frames on from-radio and, when `notify`, raises one from-number notification.
    void queueFromRadio(const QString& deviceId, const QList<QByteArray>& frames, bool notify = true);
    void notifyFromNumber(const QString& deviceId);
    void sendLogRecord(const QString& deviceId, const QByteArray& record);
    // The device goes away: it reports not connected.
    void dropConnection(const QString& deviceId);

    // Scanning.
    BleAdapterState state = BleAdapterState::poweredOn;
    std::optional<QString> permissionError;
    std::optional<QString> scanError;
    bool isScanning() const { return _scanning; }
    const QStringList& scanFilter() const { return _scanFilter; }
    int scanStarts() const { return _scanStarts; }
    // Reports an advertisement now (while scanning).
    void advertise(const BleScanResult& result);

    QFuture<void> requestPermissions() override;
    QFuture<BleAdapterState> adapterState() override;
    QFuture<void> startScan(const QStringList& serviceUuids) override;
    QFuture<void> stopScan() override;

    QFuture<void> connectDevice(const QString& deviceId) override;
    QFuture<void> disconnectDevice(const QString& deviceId) override;
    QFuture<QList<BleService>> discoverServices(const QString& deviceId) override;
    QFuture<int> requestMtu(const QString& deviceId, int mtu) override;
    QFuture<QByteArray> readCharacteristic(const QString& deviceId, const QString& serviceUuid,
                                           const QString& characteristicUuid) override;
    QFuture<void> writeCharacteristic(const QString& deviceId, const QString& serviceUuid,
                                      const QString& characteristicUuid, const QByteArray& value) override;
    QFuture<void> setNotifications(const QString& deviceId, const QString& serviceUuid,
                                   const QString& characteristicUuid, bool enabled) override;

    int lastRequestedMtu() const { return _lastRequestedMtu; }

private:
    Device* _connectedDevice(const QString& deviceId);
    bool _hasCharacteristic(const Device& device, const QString& serviceUuid, const QString& characteristicUuid) const;
    void _notify(const QString& deviceId, const QString& characteristicUuid, const QByteArray& value);

    QHash<QString, std::shared_ptr<Device>> _devices;
    QList<QString> _order;
    bool _scanning = false;
    QStringList _scanFilter;
    int _scanStarts = 0;
    int _lastRequestedMtu = 0;
    QList<std::shared_ptr<QPromise<void>>> _hanging;
};
