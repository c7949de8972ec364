#pragma once

#include "core/transport/ble_central.h"

#include <QBluetoothDeviceInfo>
#include <QHash>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QPromise>

#include <deque>
#include <map>
#include <memory>

class QBluetoothDeviceDiscoveryAgent;

// The Bluetooth LE central of QtBluetooth. Devices are addressed by their Bluetooth address
// (or, where the platform hides addresses, by the identifier it gives instead). The MTU is
// negotiated by the platform itself; requestMtu reports the MTU in use.
class QtBleCentral : public BleCentral {
    Q_OBJECT

public:
    explicit QtBleCentral(QObject* parent = nullptr);
    ~QtBleCentral() override;

    [[nodiscard]] QFuture<void> requestPermissions() override;
    [[nodiscard]] QFuture<BleAdapterState> adapterState() override;
    [[nodiscard]] QFuture<void> startScan(const QStringList& serviceUuids) override;
    [[nodiscard]] QFuture<void> stopScan() override;

    [[nodiscard]] QFuture<void> connectDevice(const QString& deviceId) override;
    [[nodiscard]] QFuture<void> disconnectDevice(const QString& deviceId) override;
    [[nodiscard]] QFuture<QList<BleService>> discoverServices(const QString& deviceId) override;
    [[nodiscard]] QFuture<int> requestMtu(const QString& deviceId, int mtu) override;
    [[nodiscard]] QFuture<QByteArray> readCharacteristic(const QString& deviceId, const QString& serviceUuid,
                                                         const QString& characteristicUuid) override;
    [[nodiscard]] QFuture<void> writeCharacteristic(const QString& deviceId, const QString& serviceUuid,
                                                    const QString& characteristicUuid,
                                                    const QByteArray& value) override;
    [[nodiscard]] QFuture<void> setNotifications(const QString& deviceId, const QString& serviceUuid,
                                                 const QString& characteristicUuid, bool enabled) override;

    // The text form of a UUID used throughout: lower case, without braces.
    static QString uuidText(const QBluetoothUuid& uuid);

private:
    // Operations of one kind on one service complete in the order they were asked for.
    template <typename T>
    struct Pending {
        QBluetoothUuid uuid;
        std::shared_ptr<QPromise<T>> promise;
    };

    struct ServiceOps {
        QLowEnergyService* service = nullptr;
        std::deque<Pending<QByteArray>> reads;
        std::deque<Pending<void>> writes;
        std::deque<Pending<void>> descriptorWrites;
    };

    struct Device {
        QLowEnergyController* controller = nullptr;
        std::shared_ptr<QPromise<void>> connecting;
        std::shared_ptr<QPromise<void>> disconnecting;
        std::shared_ptr<QPromise<QList<BleService>>> discovering;
        std::map<QString, ServiceOps> services;  // by uuidText
        int detailsPending = 0;
    };

    static QString _idOf(const QBluetoothDeviceInfo& info);
    void _onDeviceSeen(const QBluetoothDeviceInfo& info);
    Device* _device(const QString& deviceId);
    void _failAll(Device& device, const QString& message);
    void _onDiscoveryFinished(const QString& deviceId);
    void _finishDiscovery(const QString& deviceId);
    void _watchService(const QString& deviceId, ServiceOps& ops);
    ServiceOps* _serviceOps(Device& device, const QString& serviceUuid);
    void _dropDevice(const QString& deviceId);

    QBluetoothDeviceDiscoveryAgent* _agent = nullptr;
    QStringList _scanFilter;
    QHash<QString, QBluetoothDeviceInfo> _seen;
    std::map<QString, std::unique_ptr<Device>> _devices;
};
