/*
 * Radio changes and setMqttStatus both end in _recompute, which passes on only a status that
 * differs from the last.
 */
#include "shell/keep_alive.h"

#include "core/radio/radio_session.h"

KeepAliveFeed::KeepAliveFeed(RadioSession& radio, std::unique_ptr<KeepAlive> service, QObject* parent)
    : QObject(parent), _radio(radio), _service(std::move(service)) {
    connect(&_radio, &RadioSession::changed, this, [this] { _recompute(); });
    // Forced, because an idle radio gives no status, which equals the initial _status, and the
    // service would miss its first update.
    _recompute(true);
}

KeepAliveFeed::~KeepAliveFeed() {
    if (_service) _service->stop();
}

void KeepAliveFeed::setMqttStatus(const std::optional<QString>& status) {
    if (status == _mqttStatus) return;
    _mqttStatus = status;
    _recompute();
}

void KeepAliveFeed::_recompute(bool force) {
    std::optional<QString> title;
    if (_radio.target()) title = _radio.target()->title();
    auto next = keepAliveStatus(_radio.state(), title, _mqttStatus);
    if (!force && next == _status) return;
    _status = std::move(next);
    if (_service) _service->update(_status);
    emit statusChanged();
}
