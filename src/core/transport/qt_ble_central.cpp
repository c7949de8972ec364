/*
 * Maps Qt's signal-driven Bluetooth LE classes to futures. Each connected device has a record with
 * its controller, its open promises and, per service, queues of reads, writes and descriptor
 * writes. A request stores a promise and starts the Qt operation; the matching signal takes the
 * promise out and settles it. The calls build on each other: connectDevice(), then
 * discoverServices(), which creates the service objects, then the characteristic operations.
 * Signal handlers look the device up by id instead of keeping a pointer, because its record may be
 * gone by then.
 */
#include "core/transport/qt_ble_central.h"

#include "core/async/future_outcome.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QLowEnergyDescriptor>

namespace {

// Callers pass in what std::exchange took from a slot, so null means that nothing was waiting or
// that it was settled before.
template <typename T>
void _fail(const std::shared_ptr<QPromise<T>>& promise, const QString& message) {
    if (!promise) return;
    promise->setException(LinkError(message));
    promise->finish();
}

// QPromise can only be moved; shared ownership lets a handler copy the pointer, remove the queue
// entry and then settle the promise.
template <typename T>
std::shared_ptr<QPromise<T>> _started() {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

const QString _notConnected = QStringLiteral("BLE: устройство не подключено");

}  // namespace

// The type has to be registered for scanResult to pass through queued connections.
QtBleCentral::QtBleCentral(QObject* parent) : BleCentral(parent) { qRegisterMetaType<BleScanResult>(); }

// Controllers are children of this object and are deleted after its members, so their signals are
// cut off first. Promises still open go with _devices, and QPromise cancels their futures on
// destruction.
QtBleCentral::~QtBleCentral() {
    for (auto& [id, device] : _devices) {
        if (device->controller) device->controller->disconnect(this);
    }
}

// The one text form of a UUID here: lower case, no braces. The scan filter and the keys of the
// service maps are compared as text and depend on it.
QString QtBleCentral::uuidText(const QBluetoothUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toLower(); }

// macOS hides the addresses of Bluetooth LE devices and gives a UUID instead, which then serves as
// the id.
QString QtBleCentral::_idOf(const QBluetoothDeviceInfo& info) {
    if (!info.address().isNull()) return info.address().toString();
    return uuidText(QBluetoothUuid(info.deviceUuid()));
}

QFuture<void> QtBleCentral::requestPermissions() {
    // This Qt version asks for no runtime permissions on desktop systems.
    return readyFuture();
}

QFuture<BleAdapterState> QtBleCentral::adapterState() {
    QBluetoothLocalDevice local;
    if (!local.isValid()) return readyFuture(BleAdapterState::unsupported);
    if (local.hostMode() == QBluetoothLocalDevice::HostPoweredOff) return readyFuture(BleAdapterState::poweredOff);
    return readyFuture(BleAdapterState::poweredOn);
}

// Can be called during a scan: the filter is replaced and the scan restarted. The agent and its
// connections are made once and reused, so a device is not reported twice per sighting. An empty
// list lets every Bluetooth LE device through.
QFuture<void> QtBleCentral::startScan(const QStringList& serviceUuids) {
    _scanFilter.clear();
    for (const QString& uuid : serviceUuids) _scanFilter.append(uuid.toLower());
    if (!_agent) {
        _agent = new QBluetoothDeviceDiscoveryAgent(this);
        _agent->setLowEnergyDiscoveryTimeout(0);  // until stopped
        QObject::connect(_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, &QtBleCentral::_onDeviceSeen);
        // Updates count as sightings too, so one device can be reported repeatedly with a new
        // signal strength.
        QObject::connect(
            _agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
            [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { _onDeviceSeen(info); });
    }
    // Some platforms report a missing adapter from inside start(): listen first.
    QString startError;
    // The handler writes to a local variable by reference, so it must be disconnected before this
    // method returns.
    const QMetaObject::Connection watch = QObject::connect(
        _agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
        [this, &startError](QBluetoothDeviceDiscoveryAgent::Error) { startError = _agent->errorString(); });
    if (_agent->isActive()) _agent->stop();
    _agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    QObject::disconnect(watch);
    // Catches an error that the agent holds without having signalled it during start().
    if (startError.isEmpty() && _agent->error() != QBluetoothDeviceDiscoveryAgent::NoError)
        startError = _agent->errorString();
    if (!startError.isEmpty()) return failedFuture(LinkError(startError));
    return readyFuture();
}

QFuture<void> QtBleCentral::stopScan() {
    if (_agent && _agent->isActive()) _agent->stop();
    return readyFuture();
}

// With a filter set, one advertised service from the list is enough; a device that advertises none
// of them is not reported.
void QtBleCentral::_onDeviceSeen(const QBluetoothDeviceInfo& info) {
    if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)) return;
    if (!_scanFilter.isEmpty()) {
        bool matches = false;
        for (const QBluetoothUuid& uuid : info.serviceUuids())
            matches = matches || _scanFilter.contains(uuidText(uuid));
        if (!matches) return;
    }
    const QString id = _idOf(info);
    // connectDevice() uses this stored info, which holds more than the id can.
    _seen.insert(id, info);
    // Qt reports 0 when it has no signal strength, so 0 is passed on as "unknown".
    const qint16 rssi = info.rssi();
    emit scanResult(BleScanResult{id, info.name(), rssi != 0 ? std::optional<int>(rssi) : std::nullopt});
}

// The pointer is valid only until _dropDevice() removes the record, so it must not be kept across
// signals.
QtBleCentral::Device* QtBleCentral::_device(const QString& deviceId) {
    const auto found = _devices.find(deviceId);
    return found == _devices.end() ? nullptr : found->second.get();
}

// Allows one live connection per id. A record left behind by a finished or failed connection is
// dropped first, which also fails whatever was still waiting on it.
QFuture<void> QtBleCentral::connectDevice(const QString& deviceId) {
    if (Device* existing = _device(deviceId);
        existing && existing->controller && existing->controller->state() != QLowEnergyController::UnconnectedState)
        return failedFuture(LinkError(QStringLiteral("BLE: устройство уже подключается")));
    _dropDevice(deviceId);

    QBluetoothDeviceInfo info = _seen.value(deviceId);
    // An id that no scan has delivered is read as a Bluetooth address, so a known device can be
    // connected without scanning.
    if (!info.isValid()) {
        info = QBluetoothDeviceInfo(QBluetoothAddress(deviceId), QString(), 0);
        info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    }
    auto device = std::make_unique<Device>();
    device->controller = QLowEnergyController::createCentral(info, this);
    device->connecting = _started<void>();
    // Taken before the record moves into the map and before anything can settle the promise; later
    // the slot may already be null.
    const auto result = device->connecting->future();
    QLowEnergyController* controller = device->controller;
    _devices[deviceId] = std::move(device);

    // Emptying the slot while finishing the promise makes sure that a later error finds nothing to
    // settle a second time.
    QObject::connect(controller, &QLowEnergyController::connected, this, [this, deviceId] {
        if (Device* d = _device(deviceId)) {
            if (auto promise = std::exchange(d->connecting, nullptr)) promise->finish();
        }
        emit connectionStateChanged(deviceId, true);
    });
    // Serves both a requested and an unexpected end of the connection: open operations fail, while
    // a waiting disconnectDevice() succeeds, because the state it asked for is reached.
    QObject::connect(controller, &QLowEnergyController::disconnected, this, [this, deviceId] {
        if (Device* d = _device(deviceId)) {
            _failAll(*d, QStringLiteral("BLE: соединение разорвано"));
            if (auto promise = std::exchange(d->disconnecting, nullptr)) promise->finish();
        }
        emit connectionStateChanged(deviceId, false);
    });
    // Only connecting and discovering are failed here; reads and writes get their errors from the
    // service objects in _watchService().
    QObject::connect(controller, &QLowEnergyController::errorOccurred, this,
                     [this, deviceId, controller](QLowEnergyController::Error) {
                         if (Device* d = _device(deviceId)) {
                             const QString text = controller->errorString();
                             _fail(std::exchange(d->connecting, nullptr), text);
                             _fail(std::exchange(d->discovering, nullptr), text);
                         }
                     });
    QObject::connect(controller, &QLowEnergyController::discoveryFinished, this,
                     [this, deviceId] { _onDiscoveryFinished(deviceId); });

    controller->connectToDevice();
    // Covers an error raised inside connectToDevice() that no handler has settled; the promise
    // still being in its slot shows that. The device is looked up again because a handler may have
    // dropped it.
    if (Device* d = _device(deviceId); d && d->connecting && controller->error() != QLowEnergyController::NoError)
        _fail(std::exchange(d->connecting, nullptr), controller->errorString());
    return result;
}

// Leaves `disconnecting` alone, since the two callers settle it differently: the disconnected
// handler finishes it and _dropDevice() fails it. Each queue is moved out before its promises
// fail, so code that runs in response finds it already empty.
void QtBleCentral::_failAll(Device& device, const QString& message) {
    _fail(std::exchange(device.connecting, nullptr), message);
    _fail(std::exchange(device.discovering, nullptr), message);
    for (auto& [uuid, ops] : device.services) {
        for (auto& p : std::exchange(ops.reads, {})) _fail(p.promise, message);
        for (auto& p : std::exchange(ops.writes, {})) _fail(p.promise, message);
        for (auto& p : std::exchange(ops.descriptorWrites, {})) _fail(p.promise, message);
    }
}

// The record leaves the map before its promises fail, so code reacting to the failure no longer
// finds the device. The controller is deleted later because this can run inside one of its
// signals; its service objects are its children and go with it.
void QtBleCentral::_dropDevice(const QString& deviceId) {
    const auto found = _devices.find(deviceId);
    if (found == _devices.end()) return;
    std::unique_ptr<Device> device = std::move(found->second);
    _devices.erase(found);
    _failAll(*device, _notConnected);
    _fail(std::exchange(device->disconnecting, nullptr), _notConnected);
    if (device->controller) {
        device->controller->disconnect(this);
        device->controller->deleteLater();
    }
}

// Succeeds for an unknown or already unconnected device. Otherwise the record stays until the
// disconnected signal finishes the promise, and repeated calls wait on that same promise.
QFuture<void> QtBleCentral::disconnectDevice(const QString& deviceId) {
    Device* device = _device(deviceId);
    if (!device) return readyFuture();
    QLowEnergyController* controller = device->controller;
    if (controller->state() == QLowEnergyController::UnconnectedState) {
        _dropDevice(deviceId);
        return readyFuture();
    }
    if (!device->disconnecting) device->disconnecting = _started<void>();
    // Taken before disconnectFromDevice(), which may signal at once and empty the slot.
    const auto result = device->disconnecting->future();
    controller->disconnectFromDevice();
    whenFinished(result, this, [this, deviceId](const QFuture<void>&) { _dropDevice(deviceId); });
    return result;
}

// Callers that arrive during a running discovery share its future. If the controller has already
// discovered the services, only the details step is run again. The future is taken beforehand
// because that step can finish at once and clear the slot.
QFuture<QList<BleService>> QtBleCentral::discoverServices(const QString& deviceId) {
    Device* device = _device(deviceId);
    if (!device || device->controller->state() == QLowEnergyController::UnconnectedState)
        return failedFuture<QList<BleService>>(LinkError(_notConnected));
    if (device->discovering) return device->discovering->future();
    device->discovering = _started<QList<BleService>>();
    const auto result = device->discovering->future();
    if (device->controller->state() == QLowEnergyController::DiscoveredState)
        _onDiscoveryFinished(deviceId);
    else
        device->controller->discoverServices();
    return result;
}

void QtBleCentral::_onDiscoveryFinished(const QString& deviceId) {
    Device* device = _device(deviceId);
    if (!device || !device->discovering) return;
    // Every service's characteristics are needed: discover the details of each.
    device->detailsPending = 0;
    for (const QBluetoothUuid& uuid : device->controller->services()) {
        const QString key = uuidText(uuid);
        ServiceOps& ops = device->services[key];
        // A repeated discovery keeps the existing service object. Creating another would connect a
        // second set of handlers for the same service.
        if (!ops.service) {
            ops.service = device->controller->createServiceObject(uuid, device->controller);
            if (!ops.service) continue;
            // The handlers must be in place before discoverDetails(), whose end is reported
            // through stateChanged.
            _watchService(deviceId, ops);
        }
        // Only services without details are counted. One that is already discovered would send no
        // further state change, and the count would never reach zero. With three services of which
        // one is ready, the count is 2 and two state changes complete the discovery.
        if (ops.service->state() == QLowEnergyService::RemoteService) {
            ++device->detailsPending;
            ops.service->discoverDetails();
        }
    }
    // Needed for the case where nothing is pending, when no state change will come to finish the
    // discovery.
    _finishDiscovery(deviceId);
}

// Called after the services are listed and again whenever one of them is ready; it does nothing
// until the pending count is zero. The slot is emptied before the promise is settled, so the
// result is delivered once.
void QtBleCentral::_finishDiscovery(const QString& deviceId) {
    Device* device = _device(deviceId);
    if (!device || !device->discovering || device->detailsPending > 0) return;
    QList<BleService> services;
    for (const auto& [key, ops] : device->services) {
        if (!ops.service) continue;
        BleService service{key, {}};
        for (const QLowEnergyCharacteristic& c : ops.service->characteristics())
            service.characteristics.append(uuidText(c.uuid()));
        services.append(service);
    }
    auto promise = std::exchange(device->discovering, nullptr);
    promise->addResult(services);
    promise->finish();
}

// Connects one service's signals to its queues. The handlers keep the device id and the service
// key rather than `ops`, whose storage goes away with the device record.
void QtBleCentral::_watchService(const QString& deviceId, ServiceOps& ops) {
    QLowEnergyService* service = ops.service;
    const QString key = uuidText(service->serviceUuid());
    const auto opsOf = [this, deviceId, key]() -> ServiceOps* {
        Device* d = _device(deviceId);
        if (!d) return nullptr;
        const auto found = d->services.find(key);
        return found == d->services.end() ? nullptr : &found->second;
    };
    // Settles the oldest entry for that characteristic. With reads queued for A, B, A, a value for
    // A completes the first and leaves B, A. The promise is copied and the entry erased before
    // completing, and the loop must end there because erase() invalidates the iterator. A signal
    // with no matching entry is ignored.
    const auto settle = [](auto& queue, const QBluetoothUuid& uuid, auto&& complete) {
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (it->uuid == uuid) {
                auto promise = it->promise;
                queue.erase(it);
                complete(*promise);
                return;
            }
        }
    };

    QObject::connect(service, &QLowEnergyService::stateChanged, this,
                     [this, deviceId](QLowEnergyService::ServiceState state) {
                         if (state != QLowEnergyService::RemoteServiceDiscovered) return;
                         if (Device* d = _device(deviceId); d && d->detailsPending > 0) {
                             --d->detailsPending;
                             _finishDiscovery(deviceId);
                         }
                     });
    // Notifications answer no request, so they bypass the queues and go straight out as a signal.
    QObject::connect(service, &QLowEnergyService::characteristicChanged, this,
                     [this, deviceId](const QLowEnergyCharacteristic& c, const QByteArray& value) {
                         emit characteristicNotified(deviceId, uuidText(c.uuid()), value);
                     });
    QObject::connect(service, &QLowEnergyService::characteristicRead, this,
                     [opsOf, settle](const QLowEnergyCharacteristic& c, const QByteArray& value) {
                         if (ServiceOps* o = opsOf())
                             settle(o->reads, c.uuid(), [&value](QPromise<QByteArray>& p) {
                                 p.addResult(value);
                                 p.finish();
                             });
                     });
    QObject::connect(service, &QLowEnergyService::characteristicWritten, this,
                     [opsOf, settle](const QLowEnergyCharacteristic& c, const QByteArray&) {
                         if (ServiceOps* o = opsOf())
                             settle(o->writes, c.uuid(), [](QPromise<void>& p) { p.finish(); });
                     });
    QObject::connect(service, &QLowEnergyService::descriptorWritten, this,
                     [opsOf](const QLowEnergyDescriptor&, const QByteArray&) {
                         // A descriptor does not say which characteristic it belongs to, so
                         // completions are matched by order: the oldest write is the one that
                         // finished.
                         if (ServiceOps* o = opsOf(); o && !o->descriptorWrites.empty()) {
                             auto promise = o->descriptorWrites.front().promise;
                             o->descriptorWrites.pop_front();
                             promise->finish();
                         }
                     });
    QObject::connect(
        service, &QLowEnergyService::errorOccurred, this,
        [this, deviceId, opsOf, service](QLowEnergyService::ServiceError error) {
            ServiceOps* o = opsOf();
            if (!o) return;
            const QString text = QStringLiteral("BLE: ошибка GATT (%1)").arg(int(error));
            // The error signal gives a kind but no characteristic, so the oldest operation of that
            // kind is taken as the failed one.
            const auto failFirst = [&text](auto& queue) {
                if (queue.empty()) return;
                auto promise = queue.front().promise;
                queue.pop_front();
                _fail(promise, text);
            };
            switch (error) {
                case QLowEnergyService::CharacteristicReadError:
                    failFirst(o->reads);
                    break;
                case QLowEnergyService::CharacteristicWriteError:
                    failFirst(o->writes);
                    break;
                case QLowEnergyService::DescriptorWriteError:
                    failFirst(o->descriptorWrites);
                    break;
                default:
                    // Other errors matter only while this service's details are still awaited.
                    // They then fail the whole discovery, and the count is reset so that late
                    // state changes of other services have no effect.
                    if (Device* d = _device(deviceId);
                        d && d->discovering && service->state() != QLowEnergyService::RemoteServiceDiscovered) {
                        d->detailsPending = 0;
                        _fail(std::exchange(d->discovering, nullptr), text);
                    }
                    break;
            }
        });
}

// Accepts the UUID in any letter case, as the keys are lower case. An entry whose service object
// could not be created counts as absent.
QtBleCentral::ServiceOps* QtBleCentral::_serviceOps(Device& device, const QString& serviceUuid) {
    const auto found = device.services.find(serviceUuid.toLower());
    if (found == device.services.end() || !found->second.service) return nullptr;
    return &found->second;
}

// The requested size is ignored because QLowEnergyController has no call to ask for one; the
// result is the MTU the connection currently uses.
QFuture<int> QtBleCentral::requestMtu(const QString& deviceId, int) {
    Device* device = _device(deviceId);
    if (!device || device->controller->state() == QLowEnergyController::UnconnectedState)
        return failedFuture<int>(LinkError(_notConnected));
    return readyFuture(device->controller->mtu());
}

// Needs a finished discoverServices(): until then the service has no entry, and the call fails
// with the same error as for an unknown device.
QFuture<QByteArray> QtBleCentral::readCharacteristic(const QString& deviceId, const QString& serviceUuid,
                                                     const QString& characteristicUuid) {
    Device* device = _device(deviceId);
    ServiceOps* ops = device ? _serviceOps(*device, serviceUuid) : nullptr;
    if (!ops) return failedFuture<QByteArray>(LinkError(_notConnected));
    const QLowEnergyCharacteristic c = ops->service->characteristic(QBluetoothUuid(characteristicUuid));
    if (!c.isValid())
        return failedFuture<QByteArray>(
            LinkError(QStringLiteral("BLE: нет характеристики %1").arg(characteristicUuid)));
    auto promise = _started<QByteArray>();
    // Queued before the read starts, so a result or error signalled from inside the call finds its
    // entry. The local pointer keeps the promise available for the return even if it has been
    // settled by then.
    ops->reads.push_back({c.uuid(), promise});
    ops->service->readCharacteristic(c);
    return promise->future();
}

QFuture<void> QtBleCentral::writeCharacteristic(const QString& deviceId, const QString& serviceUuid,
                                                const QString& characteristicUuid, const QByteArray& value) {
    Device* device = _device(deviceId);
    ServiceOps* ops = device ? _serviceOps(*device, serviceUuid) : nullptr;
    if (!ops) return failedFuture(LinkError(_notConnected));
    const QLowEnergyCharacteristic c = ops->service->characteristic(QBluetoothUuid(characteristicUuid));
    if (!c.isValid())
        return failedFuture(LinkError(QStringLiteral("BLE: нет характеристики %1").arg(characteristicUuid)));
    auto promise = _started<void>();
    ops->writes.push_back({c.uuid(), promise});
    // A write with response is required: characteristicWritten is signalled only for that mode,
    // and without it the promise would stay open.
    ops->service->writeCharacteristic(c, value, QLowEnergyService::WriteWithResponse);
    return promise->future();
}

// Finishes when the device has accepted the descriptor write; the values themselves arrive later
// through characteristicNotified.
QFuture<void> QtBleCentral::setNotifications(const QString& deviceId, const QString& serviceUuid,
                                             const QString& characteristicUuid, bool enabled) {
    Device* device = _device(deviceId);
    ServiceOps* ops = device ? _serviceOps(*device, serviceUuid) : nullptr;
    if (!ops) return failedFuture(LinkError(_notConnected));
    const QLowEnergyCharacteristic c = ops->service->characteristic(QBluetoothUuid(characteristicUuid));
    if (!c.isValid())
        return failedFuture(LinkError(QStringLiteral("BLE: нет характеристики %1").arg(characteristicUuid)));
    // Notifications are switched by writing this descriptor on the device, so a characteristic
    // without it is refused before anything is queued.
    const QLowEnergyDescriptor config = c.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
    if (!config.isValid())
        return failedFuture(
            LinkError(QStringLiteral("BLE: характеристика %1 без уведомлений").arg(characteristicUuid)));
    auto promise = _started<void>();
    ops->descriptorWrites.push_back({c.uuid(), promise});
    ops->service->writeDescriptor(
        config, enabled ? QLowEnergyCharacteristic::CCCDEnableNotification : QLowEnergyCharacteristic::CCCDDisable);
    return promise->future();
}
