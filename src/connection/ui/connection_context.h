#pragma once

#include "connection/ui/connection_backends.h"

#include <QObject>

class Journal;
class ProviderContainer;

// What the connection screens reach of the program: the provider container (its radio session
// and journal among them) and what they find radios with. The shell makes one over the run's
// container with the system's own backends and attaches it to the engine of its window; a test
// makes its own, with fakes. Without one the screens show no radio.
class ConnectionContext : public QObject {
    Q_OBJECT

public:
    explicit ConnectionContext(ProviderContainer& providers, ConnectionBackends backends = {},
                               QObject* parent = nullptr);

    ProviderContainer& container() const { return _providers; }
    const ConnectionBackends& backends() const { return _backends; }
    Journal& journal() const;

private:
    ProviderContainer& _providers;
    ConnectionBackends _backends;
};
