/*
 * Registers a device with the in-memory central and ties it to the radio in both directions.
 * Values written to the device go straight into `receive`, while the radio's signals are acted on
 * only when the device is connected.
 */
#include "fake_radio/fake_radio_ble.h"

#include "core/transport/fakes/fake_ble_central.h"
#include "fake_radio/fake_radio.h"

FakeRadioBle::FakeRadioBle(FakeRadio& radio, std::shared_ptr<FakeBleCentral> central, const QString& deviceId,
                           const QString& name, QObject* parent)
    : QObject(parent), _radio(radio), _central(std::move(central)), _deviceId(deviceId) {
    FakeBleCentral::Device& device = _central->addRadio(deviceId, name);
    // The callback holds the radio, not this adapter, so the radio must outlive it.
    FakeRadio* target = &radio;
    device.onWrite = [target](const QByteArray& value) { target->receive(value); };

    QObject::connect(&radio, &FakeRadio::frameOut, this, [this](const QByteArray& payload) {
        // Checked at emission: a frame sent while disconnected is not queued for a later
        // connection.
        if (_central->device(_deviceId).connected) _central->queueFromRadio(_deviceId, {payload});
    });
    QObject::connect(&radio, &FakeRadio::logRecordOut, this, [this](const QByteArray& record) {
        if (_central->device(_deviceId).connected) _central->sendLogRecord(_deviceId, record);
    });
    auto drop = [this] {
        if (_central->device(_deviceId).connected) _central->dropConnection(_deviceId);
    };
    QObject::connect(&radio, &FakeRadio::closeRequested, this, drop);
    QObject::connect(&radio, &FakeRadio::resetRequested, this, drop);
}
