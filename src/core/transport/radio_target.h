#pragma once

#include "core/transport/endpoint.h"
#include "core/transport/transport.h"

#include <functional>
#include <memory>

// What the radio session connects to: a title, the endpoint it came from and a factory that
// makes a new transport for every connection attempt. The factory takes the session's log
// action, which transports use for their progress lines.
class RadioTarget {
public:
    using Factory = std::function<std::unique_ptr<Transport>(const Transport::LogAction& log)>;

    RadioTarget(const QString& title, const Endpoint& endpoint, Factory factory)
        : _title(title), _endpoint(endpoint), _factory(std::move(factory)) {}

    const QString& title() const { return _title; }
    const Endpoint& endpoint() const { return _endpoint; }
    const Factory& factory() const { return _factory; }

    std::unique_ptr<Transport> makeTransport(const Transport::LogAction& log) const { return _factory(log); }

private:
    QString _title;
    Endpoint _endpoint;
    Factory _factory;
};
