#pragma once

#include "mirror/mirror_api.h"
#include "mirror/mirror_config.h"
#include "mirror/mirror_realtime.h"

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class AppDatabase;
class Journal;
class MirrorIngest;

// The mirror's shared values, kept in step with the mirror settings and the active node
// database:
// - the REST client (`mirrorApi`): one while the mirror is enabled and its address normalises,
//   made anew when the settings change and closed when replaced or no longer wanted;
// - the realtime feed (`mirrorRealtime`): one while the mirror is active and the client exists,
//   made anew when the settings, the client or the node database change. Each build makes a
//   MirrorIngest over the node database of that moment, starts the load of all the mirror's
//   nodes into it and of the jamming zones into the settings (neither waited for), and
//   then starts the feed, whose events go to that ingest one at a time. When the feed had to drop
//   events it could not keep up with, the nodes are loaded again, and the messages after the
//   newest one stored are fetched through the history request, page by page from the newest
//   back (at most as many as the node database keeps of the mirror's messages).
// Switching the mirror off leaves the stored jamming zones as they were.
// While the mirror is disabled nothing here contacts any server.
class MirrorProviders : public QObject {
    Q_OBJECT

public:
    struct Options {
        MirrorApi::Options api;
        MirrorRealtime::Timings realtime;
        MirrorRealtime::Limits realtimeLimits;
    };

    struct Wiring {
        // The active node database at the moment of the call.
        std::function<AppDatabase&()> database;
        // Where the mirror's journal lines go.
        Journal* journal = nullptr;
        // Failures that nobody else handles (a record of the wrong kind in a feed event).
        std::function<void(const QString& text)> reportError;
        // Stores the jamming zones' text; completes when written. None: not kept.
        std::function<QFuture<void>(const QString& zones)> storeJammerZones;
    };

    MirrorProviders(Wiring wiring, Options options, QObject* parent = nullptr);
    // Disposes of the feed and closes the client.
    ~MirrorProviders() override;

    // The mirror settings, passed on only when they change; none while not read yet (the mirror
    // then counts as disabled).
    void setConfig(const std::optional<MirrorConfig>& config);
    // The active node database was replaced: the feed is made anew over the new one.
    void databaseChanged();

    const MirrorConfig& config() const { return _config; }
    // The shared REST client, or null.
    std::shared_ptr<MirrorApi> mirrorApi() const { return _api; }
    // The running realtime feed, or null.
    MirrorRealtime* mirrorRealtime() const { return _realtime; }

    // The node page's refresh of one node: fetches it from the mirror and stores it in the active
    // node database. Completes when done; every failure is ignored. Completes at once without a
    // client.
    [[nodiscard]] QFuture<void> refreshNode(quint32 nodeNum);
    // The program came back to the foreground: a feed that may have gone stale reconnects now.
    void resume();

signals:
    void mirrorApiChanged();
    void mirrorRealtimeChanged();

private:
    void _rebuildApi();
    void _rebuildRealtime();
    void _disposeRealtime();
    void _loadNodes(MirrorRealtime* realtime, const QPointer<MirrorIngest>& ingest);
    void _loadMissedMessages(MirrorRealtime* realtime, const QPointer<MirrorIngest>& ingest);
    // One history page before `before` into the ingest; then the next one, until a page is empty,
    // reaches `floor` (the newest message stored before) or `fetched` reaches the bound. `done`
    // gets the failure that ended it, or none.
    void _historyPage(const QPointer<MirrorRealtime>& feed, const QPointer<MirrorIngest>& ingest,
                      const std::shared_ptr<MirrorApi>& api, qint64 before, std::optional<qint64> floor, int fetched,
                      const std::function<void(const std::exception_ptr&)>& done);
    void _log(const QString& text, const std::optional<MirrorLogError>& error = std::nullopt);
    bool _acceptKeys() const;

    Wiring _wiring;
    Options _options;
    MirrorConfig _config;
    std::shared_ptr<MirrorApi> _api;
    QPointer<MirrorRealtime> _realtime;
};
