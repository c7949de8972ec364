#pragma once

#include "core/transport/ble_central.h"
#include "core/transport/transport.h"

#include <QList>
#include <QMetaObject>
#include <QPromise>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;

// A radio over Bluetooth LE. The radio's one GATT service has separate characteristics for
// sending (to-radio, written with response), fetching frames (from-radio, read until an
// empty value), announcing waiting frames (from-number notifications) and, on newer
// firmware, its debug log (log-record notifications). One value is one whole message, so no
// framing is needed. Close reasons: "BLE: соединение разорвано" and "отключено пользователем".
class BleTransport : public Transport {
    Q_OBJECT

public:
    static const QString serviceUuid;
    static const QString toRadioUuid;
    static const QString fromRadioUuid;
    static const QString fromNumberUuid;
    static const QString logRecordUuid;
    static constexpr int requestedMtu = 512;

    struct Timings {
        std::chrono::milliseconds connectTimeout{20000};
        std::chrono::milliseconds discoveryRetryDelay{1500};
        int discoveryAttempts = 8;
    };

    BleTransport(std::shared_ptr<BleCentral> central, const QString& deviceId, const QString& name, LogAction log,
                 Timings timings, QObject* parent = nullptr);
    BleTransport(std::shared_ptr<BleCentral> central, const QString& deviceId, const QString& name, LogAction log)
        : BleTransport(std::move(central), deviceId, name, std::move(log), Timings()) {}
    ~BleTransport() override;

    const QString& deviceId() const { return _deviceId; }
    const QString& name() const { return _name; }
    bool hasLogRadio() const { return _hasLogRadio; }

    // "BLE " + name + " (" + device identifier + ")".
    QString description() const override;
    EndpointKind kind() const override { return EndpointKind::ble; }

    [[nodiscard]] QFuture<void> connect() override;
    [[nodiscard]] QFuture<void> send(const QByteArray& bytes) override;
    [[nodiscard]] QFuture<void> close() override;

private:
    // True when the two UUID texts are equal ignoring case.
    static bool _sameUuid(const QString& a, const QString& b);
    void _log(const QString& line) const;
    bool _stillConnecting() const { return _connecting != nullptr; }
    void _failConnect(const LinkError& error);
    void _onDeviceConnected();
    void _discoverWithRetry(int attempt);
    void _onServices(const QList<BleService>& services);
    void _onMtu(const QFuture<int>& granted);
    void _subscribeLogRadio();
    void _drain();
    void _readPass();
    void _endDrain();

    std::shared_ptr<BleCentral> _central;
    QString _deviceId;
    QString _name;
    LogAction _logAction;
    Timings _timings;

    std::unique_ptr<QPromise<void>> _connecting;
    QTimer* _connectTimer = nullptr;
    bool _connectCalled = false;
    QList<QMetaObject::Connection> _subscriptions;
    bool _draining = false;
    bool _drainAgain = false;
    bool _hasLogRadio = false;
    QString _service;  // the radio service's UUID as the device reports it
};
