#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// One GATT service of a device: its UUID and the UUIDs of its characteristics, as text.
struct BleService {
    QString uuid;
    QStringList characteristics;
    bool operator==(const BleService&) const = default;
};

// One advertisement seen by a scan.
struct BleScanResult {
    QString deviceId;
    QString name;
    std::optional<int> rssi;
    bool operator==(const BleScanResult&) const = default;
};

// Whether the Bluetooth adapter can be used.
enum class BleAdapterState { unknown, resetting, unsupported, unauthorized, poweredOff, poweredOn };

// "unknown", "resetting", "unsupported", "unauthorized", "poweredOff" or "poweredOn".
QString bleAdapterStateName(BleAdapterState state);

// The platform's Bluetooth LE central, as the program uses it: scanning for radios (the
// connection screen) and, per device identifier, connecting, service discovery, the MTU
// request, reads, writes with response and notifications (the Bluetooth LE transport).
// Every operation reports back on the event loop; failures carry a LinkError.
class BleCentral : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] virtual QFuture<void> requestPermissions() = 0;
    [[nodiscard]] virtual QFuture<BleAdapterState> adapterState() = 0;
    // Scans until stopScan(); reports devices advertising one of the service UUIDs (all
    // devices for an empty list) through scanResult.
    [[nodiscard]] virtual QFuture<void> startScan(const QStringList& serviceUuids) = 0;
    [[nodiscard]] virtual QFuture<void> stopScan() = 0;

    [[nodiscard]] virtual QFuture<void> connectDevice(const QString& deviceId) = 0;
    [[nodiscard]] virtual QFuture<void> disconnectDevice(const QString& deviceId) = 0;
    [[nodiscard]] virtual QFuture<QList<BleService>> discoverServices(const QString& deviceId) = 0;
    // Asks for an MTU; gives the MTU granted.
    [[nodiscard]] virtual QFuture<int> requestMtu(const QString& deviceId, int mtu) = 0;
    [[nodiscard]] virtual QFuture<QByteArray> readCharacteristic(const QString& deviceId, const QString& serviceUuid,
                                                                 const QString& characteristicUuid) = 0;
    // A write with response.
    [[nodiscard]] virtual QFuture<void> writeCharacteristic(const QString& deviceId, const QString& serviceUuid,
                                                            const QString& characteristicUuid,
                                                            const QByteArray& value) = 0;
    [[nodiscard]] virtual QFuture<void> setNotifications(const QString& deviceId, const QString& serviceUuid,
                                                         const QString& characteristicUuid, bool enabled) = 0;

signals:
    void scanResult(const BleScanResult& result);
    void connectionStateChanged(const QString& deviceId, bool connected);
    void characteristicNotified(const QString& deviceId, const QString& characteristicUuid, const QByteArray& value);
};

Q_DECLARE_METATYPE(BleScanResult)
