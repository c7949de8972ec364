/*
 * Fetches positions from a source at a fixed period and passes them to the sharer, which reports
 * whether it sent them. start makes the first attempt at once and then lets the timer repeat it;
 * outcomes go through _set, which stores the status and announces it. After dispose, late answers
 * are dropped. phoneFix is a separate one-time request that uses neither the timer nor the status.
 */
#include "mesh/position_service.h"

#include "mesh/position_sharer.h"
#include "nodes/node_facts.h"

#include <QFutureInterface>

namespace {

QString textOf(const std::exception& error) { return QString::fromUtf8(error.what()); }

}  // namespace

PositionFix fixOf(const SourcePosition& position, const QDateTime& time) {
    PositionFix fix;
    fix.lat = position.lat;
    fix.lon = position.lon;
    // An altitude of exactly 0 is treated as no altitude: 12.5 is kept, 0.0 leaves the field
    // unset.
    if (position.altitude && *position.altitude != 0.0) fix.altitude = position.altitude;
    fix.time = time;
    return fix;
}

// The sharer gets the full interval while the timer runs at the shorter period from periodFor. A
// timer passed in is used by reference and must outlive this object, whose destructor still stops
// it.
PositionService::PositionService(PositionSharer& sharer, PositionSource& source, std::chrono::minutes interval,
                                 Clock clock, QTimer* timer, QObject* parent)
    : QObject(parent),
      _sharer(sharer),
      _source(source),
      _clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })),
      _period(periodFor(interval)),
      _timer(timer ? *timer : _ownTimer) {
    _sharer.setInterval(interval);
    _timer.setInterval(_period);
    connect(&_timer, &QTimer::timeout, this, &PositionService::attempt);
}

PositionService::~PositionService() { dispose(); }

std::chrono::milliseconds PositionService::periodFor(std::chrono::milliseconds interval) {
    // A third of the interval, but not below shortestPeriod: 15 minutes is 900000 ms and gives
    // 300000 ms, unless shortestPeriod is longer.
    return std::max(std::chrono::milliseconds(interval.count() / 3), shortestPeriod);
}

void PositionService::start() {
    if (_disposed) return;
    // With the source switched off the timer is not started, so nothing retries until start is
    // called again.
    if (!_source.enabled()) {
        _set(Status::serviceOff);
        return;
    }
    attempt();
    _timer.start();
}

void PositionService::dispose() {
    // From here on attempt and _set return at once, so the last status stays and changed is no
    // longer emitted. Repeated calls do no harm, which matters because the destructor calls this
    // too.
    _disposed = true;
    *_alive = false;
    _timer.stop();
}

void PositionService::attempt() {
    if (_disposed) return;
    // Continuations check this flag before they touch any member. It is held weakly, so a pending
    // request does not prolong its life.
    std::weak_ptr<bool> alive = _alive;
    _source.currentPosition(attemptLimit)
        .then(this,
              [this, alive](const SourcePosition& position) {
                  // A default-constructed future counts as cancelled, so the steps after it are
                  // skipped, the failure handlers included.
                  if (alive.expired() || !*alive.lock()) return QFuture<bool>();
                  return _sharer.onFix(fixOf(position, _clock()));
              })
        .unwrap()
        .then(this,
              [this, alive](bool sent) {
                  if (alive.expired() || !*alive.lock()) return;
                  // Moves only when the sharer reports a send. The status below depends on lastFix
                  // instead, so an attempt that sent nothing can still show active.
                  if (sent) _lastSent = _clock();
                  _set(_sharer.lastFix() ? Status::active : Status::waiting);
              })
        .onFailed(this,
                  [this, alive](const PositionSourceError& error) {
                      if (alive.expired() || !*alive.lock()) return;
                      // A refused access is the answer of the permission check, which this
                      // platform makes through the first request: the service never asks again.
                      if (error.kind() == PositionSourceError::Kind::accessDenied) {
                          _timer.stop();
                          _set(Status::noPermission);
                          return;
                      }
                      // The timer keeps running after these errors, so the next timeout tries
                      // again. This handler must stand before the one for std::exception, which
                      // would also match a PositionSourceError.
                      _set(Status::error, textOf(error));
                  })
        .onFailed(this,
                  [this, alive](const std::exception& error) {
                      if (alive.expired() || !*alive.lock()) return;
                      _set(Status::error, textOf(error));
                  })
        .onFailed(this, [this, alive] {
            if (alive.expired() || !*alive.lock()) return;
            _set(Status::error, QStringLiteral("неизвестная ошибка"));
        });
}

void PositionService::_set(Status status, std::optional<QString> error) {
    // Emits changed even when the new status equals the old one.
    if (_disposed) return;
    _status = status;
    _error = std::move(error);
    emit changed();
}

QString PositionService::idleText() { return QStringLiteral("Ждём подключения к ноде"); }

// The active text is worked out against the clock on each call, so it can change without a changed
// signal.
QString PositionService::statusText() const {
    switch (_status) {
        case Status::waiting:
            return QStringLiteral("Ждём координаты");
        case Status::active:
            return QStringLiteral("Передано ") +
                   (_lastSent ? lastHeardText(*_lastSent, instantOf(_clock())) : QString());
        case Status::noPermission:
            return QStringLiteral("Нет доступа к геолокации — разрешите в настройках системы");
        case Status::serviceOff:
            return QStringLiteral("Геолокация выключена в системе");
        case Status::error:
            return QStringLiteral("Ошибка: ") + errorText();
    }
    return {};
}

// The fix is dated with the caller's `now`, not with the moment the position arrives.
QFuture<PositionFix> phoneFix(PositionSource& source, const QDateTime& now) {
    if (!source.enabled()) {
        return QtFuture::makeExceptionalFuture<PositionFix>(std::make_exception_ptr(PositionSourceError(
            PositionSourceError::Kind::closed, QStringLiteral("геолокация на телефоне выключена"))));
    }
    return source.currentPosition(PositionService::attemptLimit)
        .then([now](const SourcePosition& position) { return fixOf(position, now); })
        .onFailed([](const PositionSourceError& error) -> PositionFix {
            // Two kinds get a text meant for the user and keep their kind, so callers can still
            // tell them apart.
            if (error.kind() == PositionSourceError::Kind::accessDenied)
                throw PositionSourceError(error.kind(), QStringLiteral("нет доступа к геолокации"));
            if (error.kind() == PositionSourceError::Kind::closed)
                throw PositionSourceError(error.kind(), QStringLiteral("геолокация на телефоне выключена"));
            // Passes other kinds on unchanged; a bare throw works because the handler runs while
            // the exception is being handled.
            throw;
        });
}
