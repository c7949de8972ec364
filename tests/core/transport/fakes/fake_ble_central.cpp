/*
 * Simulates a BLE adapter and its devices in memory. Tests add devices and adjust the returned
 * Device to set errors, hooks and queued frames. The central's methods then answer from that state
 * with futures that are already finished, except for a connection told to hang. Discovery, reads,
 * writes and notification changes need a connected device. Signals are emitted directly inside the
 * calls, so listeners must be attached beforehand.
 */
#include "core/transport/fakes/fake_ble_central.h"

#include "core/async/future_outcome.h"
#include "core/transport/ble_transport.h"

namespace {

// UUIDs are compared without regard to case, since a device added with upperCase lists them in
// capitals.
bool _same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

FakeBleCentral::FakeBleCentral(QObject* parent) : BleCentral(parent) {}

FakeBleCentral::~FakeBleCentral() = default;

// The device is held through a shared pointer, so the returned reference stays valid when more
// devices are added. Add an id once: a second call would put it into _order again, and a scan
// would report it twice.
FakeBleCentral::Device& FakeBleCentral::addRadio(const QString& deviceId, const QString& name, bool withLogRecords,
                                                 bool upperCase) {
    auto device = std::make_shared<Device>();
    device->name = name;
    QStringList characteristics{BleTransport::toRadioUuid, BleTransport::fromRadioUuid, BleTransport::fromNumberUuid};
    if (withLogRecords) characteristics.append(BleTransport::logRecordUuid);
    QString service = BleTransport::serviceUuid;
    if (upperCase) {
        service = service.toUpper();
        for (QString& c : characteristics) c = c.toUpper();
    }
    // A generic service first, as real devices list it.
    device->services = {BleService{QStringLiteral("00001800-0000-1000-8000-00805f9b34fb"),
                                   {QStringLiteral("00002a00-0000-1000-8000-00805f9b34fb")}},
                        BleService{service, characteristics}};
    _devices.insert(deviceId, device);
    _order.append(deviceId);
    return *device;
}

// Offers a service other than the radio's, so a scan filtered by the radio service must pass over
// it.
FakeBleCentral::Device& FakeBleCentral::addOtherDevice(const QString& deviceId, const QString& name) {
    auto device = std::make_shared<Device>();
    device->name = name;
    device->services = {BleService{QStringLiteral("0000180f-0000-1000-8000-00805f9b34fb"),
                                   {QStringLiteral("00002a19-0000-1000-8000-00805f9b34fb")}}};
    _devices.insert(deviceId, device);
    _order.append(deviceId);
    return *device;
}

// The id must have been added, because an unknown one gives a null pointer to dereference. Methods
// that accept unknown ids check hasDevice first.
FakeBleCentral::Device& FakeBleCentral::device(const QString& deviceId) { return *_devices.value(deviceId); }

// Frames join the end of the queue and reads take them from the front. Without notify they wait
// there unannounced until something reads.
void FakeBleCentral::queueFromRadio(const QString& deviceId, const QList<QByteArray>& frames, bool notify) {
    device(deviceId).fromRadio.append(frames);
    if (notify) notifyFromNumber(deviceId);
}

void FakeBleCentral::notifyFromNumber(const QString& deviceId) {
    _notify(deviceId, BleTransport::fromNumberUuid, QByteArray::fromHex("01000000"));
}

void FakeBleCentral::sendLogRecord(const QString& deviceId, const QByteArray& record) {
    _notify(deviceId, BleTransport::logRecordUuid, record);
}

void FakeBleCentral::_notify(const QString& deviceId, const QString& characteristicUuid, const QByteArray& value) {
    const Device& d = device(deviceId);
    // A value for a disconnected device or an unsubscribed characteristic is dropped silently. The
    // set holds lower-case UUIDs, hence the conversion before the lookup.
    if (!d.connected || !d.notifying.contains(characteristicUuid.toLower())) return;
    // Report the UUID in the case the device uses.
    QString reported = characteristicUuid;
    for (const BleService& s : d.services) {
        for (const QString& c : s.characteristics) {
            if (_same(c, characteristicUuid)) reported = c;
        }
    }
    emit characteristicNotified(deviceId, reported, value);
}

// Simulates a loss from the device's side, so disconnectCount stays as it was. State is cleared
// before the signal, letting a listener see the device as already disconnected.
void FakeBleCentral::dropConnection(const QString& deviceId) {
    Device& d = device(deviceId);
    d.connected = false;
    d.notifying.clear();
    emit connectionStateChanged(deviceId, false);
}

// Passes the result on during a scan without applying the service filter, so a test can report any
// device it likes.
void FakeBleCentral::advertise(const BleScanResult& result) {
    if (_scanning) emit scanResult(result);
}

QFuture<void> FakeBleCentral::requestPermissions() {
    if (permissionError) return failedFuture(LinkError(*permissionError));
    return readyFuture();
}

QFuture<BleAdapterState> FakeBleCentral::adapterState() { return readyFuture(state); }

QFuture<void> FakeBleCentral::startScan(const QStringList& serviceUuids) {
    // A failing scan leaves the scanning flag, the filter and the start count untouched.
    if (scanError) return failedFuture(LinkError(*scanError));
    _scanning = true;
    _scanFilter = serviceUuids;
    ++_scanStarts;
    // Every known device that offers a filtered service is seen at once.
    for (const QString& id : std::as_const(_order)) {
        const Device& d = *_devices.value(id);
        // An empty filter matches every device; otherwise one shared service is enough.
        bool matches = serviceUuids.isEmpty();
        for (const BleService& s : d.services) {
            for (const QString& wanted : serviceUuids) matches = matches || _same(s.uuid, wanted);
        }
        if (matches) emit scanResult(BleScanResult{id, d.name, d.rssi});
    }
    return readyFuture();
}

QFuture<void> FakeBleCentral::stopScan() {
    _scanning = false;
    return readyFuture();
}

QFuture<void> FakeBleCentral::connectDevice(const QString& deviceId) {
    if (!hasDevice(deviceId)) return failedFuture(LinkError(QStringLiteral("устройство %1 не найдено").arg(deviceId)));
    Device& d = device(deviceId);
    // Counted before the error checks, so failed and hanging attempts are included.
    ++d.connectCount;
    if (d.connectError) return failedFuture(LinkError(*d.connectError));
    if (d.connectHangs) {
        // Kept unfinished for the life of the central.
        auto held = std::make_shared<QPromise<void>>();
        held->start();
        _hanging.append(held);
        return held->future();
    }
    d.connected = true;
    emit connectionStateChanged(deviceId, true);
    return readyFuture();
}

// Calling this for an unknown or already disconnected device succeeds. Each call on a known device
// is counted, but the signal is sent only if there was a connection to end.
QFuture<void> FakeBleCentral::disconnectDevice(const QString& deviceId) {
    if (!hasDevice(deviceId)) return readyFuture();
    Device& d = device(deviceId);
    ++d.disconnectCount;
    const bool was = d.connected;
    d.connected = false;
    d.notifying.clear();
    if (was) emit connectionStateChanged(deviceId, false);
    return readyFuture();
}

// Gives null both for an unknown id and for a known device without a connection, so callers report
// the two in the same way.
FakeBleCentral::Device* FakeBleCentral::_connectedDevice(const QString& deviceId) {
    if (!hasDevice(deviceId)) return nullptr;
    Device& d = device(deviceId);
    return d.connected ? &d : nullptr;
}

// The characteristic must belong to the named service; finding it under another service of the
// device does not count.
bool FakeBleCentral::_hasCharacteristic(const Device& device, const QString& serviceUuid,
                                        const QString& characteristicUuid) const {
    for (const BleService& s : device.services) {
        if (!_same(s.uuid, serviceUuid)) continue;
        for (const QString& c : s.characteristics) {
            if (_same(c, characteristicUuid)) return true;
        }
    }
    return false;
}

QFuture<QList<BleService>> FakeBleCentral::discoverServices(const QString& deviceId) {
    Device* d = _connectedDevice(deviceId);
    if (!d) return failedFuture<QList<BleService>>(LinkError(QStringLiteral("устройство не подключено")));
    ++d->discoveryCount;
    // Counts down the planned failures. With discoveryFailures at 2, the first two calls fail and
    // the third returns the services, leaving discoveryCount at 3.
    if (d->discoveryFailures > 0) {
        --d->discoveryFailures;
        return failedFuture<QList<BleService>>(LinkError(QStringLiteral("службы ещё не найдены")));
    }
    return readyFuture(d->services);
}

QFuture<int> FakeBleCentral::requestMtu(const QString& deviceId, int mtu) {
    // Stored before any check, so the requested size can be inspected even when the request fails.
    _lastRequestedMtu = mtu;
    Device* d = _connectedDevice(deviceId);
    if (!d) return failedFuture<int>(LinkError(QStringLiteral("устройство не подключено")));
    if (d->mtuError) return failedFuture<int>(LinkError(*d->mtuError));
    // The granted size comes from the device's setting and does not depend on the requested one.
    return readyFuture(d->grantedMtu);
}

QFuture<QByteArray> FakeBleCentral::readCharacteristic(const QString& deviceId, const QString& serviceUuid,
                                                       const QString& characteristicUuid) {
    Device* d = _connectedDevice(deviceId);
    if (!d) return failedFuture<QByteArray>(LinkError(QStringLiteral("устройство не подключено")));
    if (!_hasCharacteristic(*d, serviceUuid, characteristicUuid))
        return failedFuture<QByteArray>(LinkError(QStringLiteral("нет такой характеристики")));
    ++d->readCount;
    // The hook runs before the error and the queue are looked at, so it can still change the
    // result of this very read.
    if (d->onRead) d->onRead();
    if (d->readError) return failedFuture<QByteArray>(LinkError(*d->readError));
    // An empty value marks a drained queue. With two frames queued, three reads return the first,
    // the second and an empty array, giving readCount 3 and emptyReadCount 1. Reads of other
    // characteristics also come back empty and are counted the same way.
    if (!_same(characteristicUuid, BleTransport::fromRadioUuid) || d->fromRadio.isEmpty()) {
        ++d->emptyReadCount;
        return readyFuture(QByteArray());
    }
    return readyFuture(d->fromRadio.takeFirst());
}

QFuture<void> FakeBleCentral::writeCharacteristic(const QString& deviceId, const QString& serviceUuid,
                                                  const QString& characteristicUuid, const QByteArray& value) {
    Device* d = _connectedDevice(deviceId);
    if (!d) return failedFuture(LinkError(QStringLiteral("устройство не подключено")));
    if (!_hasCharacteristic(*d, serviceUuid, characteristicUuid))
        return failedFuture(LinkError(QStringLiteral("нет такой характеристики")));
    if (d->writeError) return failedFuture(LinkError(*d->writeError));
    // Stored before the hook runs, so the hook sees the write in the list and can queue an answer
    // to it. A refused write reaches neither.
    d->written.append(value);
    if (d->onWrite) d->onWrite(value);
    return readyFuture();
}

QFuture<void> FakeBleCentral::setNotifications(const QString& deviceId, const QString& serviceUuid,
                                               const QString& characteristicUuid, bool enabled) {
    Device* d = _connectedDevice(deviceId);
    if (!d) return failedFuture(LinkError(QStringLiteral("устройство не подключено")));
    if (!_hasCharacteristic(*d, serviceUuid, characteristicUuid))
        return failedFuture(LinkError(QStringLiteral("нет такой характеристики")));
    if (d->notifyError) return failedFuture(LinkError(*d->notifyError));
    // Subscriptions are stored in lower case to match the lookup in _notify. Both ways of losing
    // the connection clear them, so they must be enabled again after reconnecting.
    if (enabled)
        d->notifying.insert(characteristicUuid.toLower());
    else
        d->notifying.remove(characteristicUuid.toLower());
    return readyFuture();
}
