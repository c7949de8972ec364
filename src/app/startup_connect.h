#pragma once

#include "core/transport/endpoint.h"
#include "core/transport/link_backends.h"

#include <QFuture>
#include <QObject>

#include <stdexcept>

class AppDatabase;
class AppSettings;
class Journal;
class RadioSession;
struct RecentConnection;

// A stored recent connection whose kind is none of "ble", "tcp", "serial".
class UnknownEndpointKind : public std::invalid_argument {
public:
    explicit UnknownEndpointKind(const QString& kind);
};

// The endpoint of a stored recent connection: its kind by the stored name, its address and its
// name. Throws UnknownEndpointKind for any other kind name.
Endpoint endpointOf(const RecentConnection& recent);

// The automatic connection at start: once the settings have been read, unless the setting
// connectionAutoConnect is off, the
// most recently used connection is opened, but only while the session is idle (a connection the
// user started first is left alone), journalled as "Автоподключение: " + the endpoint's title.
// Completes when the attempt has ended (RadioSession::connectTo: its first request sent, or the
// failure handled by the session) or was skipped. Fails only when the setting or the recent
// connections cannot be read or the stored kind is unknown; then nothing is connected.
// `db` answers the recent connections; `context` is where the steps run.
[[nodiscard]] QFuture<void> startupConnect(AppDatabase& db, AppSettings& settings, RadioSession& radio,
                                           Journal& journal, const LinkBackends& backends, QObject* context);
