#include "core/radio/radio_clock.h"

#include <QTimer>

namespace {

// A timer's action may destroy the timer that runs it (a packet finished by its own
// time-out drops its timer), so the QTimer is deleted on the event loop, after its signal
// has been delivered.
class QtRadioTimer : public RadioTimer {
public:
    QtRadioTimer() : _timer(new QTimer()) {
        _timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(_timer, &QTimer::timeout, [this] { _fire(); });
    }
    ~QtRadioTimer() override {
        _timer->stop();
        _timer->disconnect();
        _timer->deleteLater();
    }

    void start(std::chrono::milliseconds interval, bool repeating) override {
        _timer->setSingleShot(!repeating);
        _timer->start(interval);
    }
    void stop() override { _timer->stop(); }
    bool isActive() const override { return _timer->isActive(); }

private:
    QTimer* _timer;
};

}  // namespace

QDateTime SystemRadioClock::now() const { return QDateTime::currentDateTime(); }

std::unique_ptr<RadioTimer> SystemRadioClock::makeTimer() { return std::make_unique<QtRadioTimer>(); }
