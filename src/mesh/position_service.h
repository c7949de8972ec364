#pragma once

#include "mesh/position_fix.h"
#include "mesh/position_source.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PositionSharer;

// Shares the computer's position at a fixed period: asks the location service for the current
// position and hands each fix to the PositionSharer, which decides whether it goes to the radio.
// Its status is what the application settings page shows.
//
// Start: a location service that is off gives `serviceOff` and nothing more (no timer, no
// attempt). Otherwise one attempt runs at once and then one every third of the sharing interval,
// never more often than once a minute. An attempt that the location service refuses for lack of
// access gives `noPermission` and stops the timer: with no permission query on this platform, the
// refusal is the permission check's answer, and the service never asks again by itself. Any other
// failure (a service switched off meanwhile, the 30-second limit) gives `error` and the timer
// keeps running; the next good attempt clears it.
class PositionService : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)

public:
    enum class Status { waiting, active, noPermission, serviceOff, error };
    Q_ENUM(Status)

    static constexpr std::chrono::milliseconds attemptLimit{30000};
    static constexpr std::chrono::milliseconds shortestPeriod{60000};

    using Clock = std::function<QDateTime()>;

    // Gives the sharer the interval (replacing whatever it had). Neither the sharer nor the source
    // is owned; both must outlive the service. The attempts follow `timer` when one is given (not
    // owned, outliving the service; its interval and timeout are the service's from now on), a
    // timer of the service's own otherwise.
    PositionService(PositionSharer& sharer, PositionSource& source, std::chrono::minutes interval,
                    Clock clock = nullptr, QTimer* timer = nullptr, QObject* parent = nullptr);
    ~PositionService() override;

    // One third of the interval, at least a minute.
    static std::chrono::milliseconds periodFor(std::chrono::milliseconds interval);

    void start();
    // Stops the timer; attempts still running finish without changing the status.
    void dispose();

    Status status() const { return _status; }
    const std::optional<QString>& error() const { return _error; }
    QString errorText() const { return _error.value_or(QString()); }
    // When a fix was last handed to the radio; none yet.
    const std::optional<QDateTime>& lastSent() const { return _lastSent; }
    // The settings page's text: "Ждём координаты", "Передано " + age, "Нет доступа к геолокации —
    // разрешите в настройках системы", "Геолокация выключена в системе", "Ошибка: " + text.
    QString statusText() const;
    // The text while there is no service (sharing off, or the radio cannot send).
    static QString idleText();

    // One fix attempt now (what the timer runs).
    void attempt();

signals:
    void changed();

private:
    void _set(Status status, std::optional<QString> error = std::nullopt);

    PositionSharer& _sharer;
    PositionSource& _source;
    Clock _clock;
    std::chrono::milliseconds _period;
    // A child of the service, so that whoever holds the service can find the timer it runs on.
    QTimer _ownTimer{this};
    QTimer& _timer;
    Status _status = Status::waiting;
    std::optional<QString> _error;
    std::optional<QDateTime> _lastSent;
    bool _disposed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// One position for the form that sets the radio's fixed position: fails with
// "геолокация на телефоне выключена" when the location service is off and with
// "нет доступа к геолокации" when access is refused; other failures of the service pass on.
// The altitude is dropped when exactly 0; the time is `now`.
[[nodiscard]] QFuture<PositionFix> phoneFix(PositionSource& source,
                                            const QDateTime& now = QDateTime::currentDateTime());

// A source position as a fix taken at `time` (an altitude of exactly 0 means none).
PositionFix fixOf(const SourcePosition& position, const QDateTime& time);
