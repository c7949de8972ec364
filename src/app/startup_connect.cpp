/*
 * Opens the most recent connection at program start as a chain of futures: the settings are
 * loaded, one recent row is read, then the session connects. Both continuations run on the context
 * object and can skip their work by returning a ready future. Unwrapping flattens the nested
 * futures, so a failure in a step reaches the caller.
 */
#include "app/startup_connect.h"

#include "core/radio/journal.h"
#include "core/radio/radio_session.h"
#include "core/transport/radio_target.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/tables/recent_connection.h"
#include "store/tables/recent_connections_table.h"

#include <QPointer>

UnknownEndpointKind::UnknownEndpointKind(const QString& kind)
    : std::invalid_argument(QStringLiteral("неизвестный вид подключения «%1»").arg(kind).toStdString()) {}

Endpoint endpointOf(const RecentConnection& recent) {
    const std::optional<EndpointKind> kind = endpointKindFromName(recent.kind);
    if (!kind) throw UnknownEndpointKind(recent.kind);
    return Endpoint(*kind, recent.address, recent.name);
}

QFuture<void> startupConnect(AppDatabase& db, AppSettings& settings, RadioSession& radio, Journal& journal,
                             const LinkBackends& backends, QObject* context) {
    // Without a separate application database, `db` itself is read. This pointer is not guarded as
    // the three below are, so the database must still exist when the settings have loaded.
    AppDatabase* recentDb = db.appDb() ? db.appDb() : &db;
    QPointer<AppSettings> values(&settings);
    QPointer<RadioSession> session(&radio);
    QPointer<Journal> log(&journal);
    return settings.loaded()
        .then(context,
              [recentDb, values] {
                  if (!values || !values->connectionAutoConnect())
                      return QtFuture::makeReadyFuture(RecentConnectionsTable::Connections());
                  return recentDb->run([](SqlConnection& c) { return RecentConnectionsTable::recentOn(c, 1); });
              })
        .unwrap()
        .then(context,
              [session, log, backends](const RecentConnectionsTable::Connections& recent) {
                  if (recent.isEmpty()) return QtFuture::makeReadyFuture();
                  // Converted before the session is looked at, so an unknown kind fails the future
                  // even when the session is busy.
                  const Endpoint endpoint = endpointOf(recent.first());
                  // Checked this late because the session may have been started or destroyed while
                  // the earlier steps were waiting.
                  if (!session || session->state() != RadioState::idle) return QtFuture::makeReadyFuture();
                  if (log) log->add(JournalKind::app, QStringLiteral("Автоподключение: ") + endpoint.title());
                  return session->connectTo(endpoint.toTarget(backends));
              })
        .unwrap();
}
