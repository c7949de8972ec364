/*
 * Keeps a reference to the container, which must outlive it, and its own copy of the backends.
 */
#include "connection/ui/connection_context.h"

#include "app/provider_container.h"

ConnectionContext::ConnectionContext(ProviderContainer& providers, ConnectionBackends backends, QObject* parent)
    : QObject(parent), _providers(providers), _backends(std::move(backends)) {}

Journal& ConnectionContext::journal() const { return _providers.journalProvider(); }
