#pragma once

#include "shell/link_status.h"

#include <QObject>

#include <memory>
#include <optional>

class RadioSession;

// The background keep-alive service: platforms that stop background programs show a
// persistent notice with the link's status. The desktop needs none: `NoKeepAlive` takes the
// status and does nothing.
class KeepAlive {
public:
    virtual ~KeepAlive() = default;
    virtual void update(const std::optional<KeepAliveStatus>& status) = 0;
    virtual void stop() = 0;
};

class NoKeepAlive : public KeepAlive {
public:
    void update(const std::optional<KeepAliveStatus>&) override {}
    void stop() override {}
};

// Feeds the keep-alive service: computes the status from the radio's state, its target's
// title and the MQTT proxy's status, and hands it over at once and on every change of it.
// Stops the service when destroyed.
class KeepAliveFeed : public QObject {
    Q_OBJECT

public:
    KeepAliveFeed(RadioSession& radio, std::unique_ptr<KeepAlive> service, QObject* parent = nullptr);
    ~KeepAliveFeed() override;

    // The proxy's status text while it is not inactive; none otherwise.
    void setMqttStatus(const std::optional<QString>& status);

    const std::optional<KeepAliveStatus>& status() const { return _status; }

signals:
    void statusChanged();

private:
    void _recompute(bool force = false);

    RadioSession& _radio;
    std::unique_ptr<KeepAlive> _service;
    std::optional<QString> _mqttStatus;
    std::optional<KeepAliveStatus> _status;
};
