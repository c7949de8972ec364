/*
 * Builds and takes down the mirror's REST client and realtime feed, and stores what they bring. A
 * settings change replaces the client first and then the feed, which needs that client; a database
 * change replaces the feed alone. Feed events, full node loads and missed message pages share one
 * ingest owned by the feed, so they end with it, while a single node refresh brings its own. The
 * loads keep their state in dynamic properties of the feed object, so a new feed begins without
 * any of it.
 */
#include "mirror/mirror_providers.h"

#include "core/async/future_outcome.h"
#include "core/radio/journal.h"
#include "mirror/mirror_ingest.h"
#include "store/app_database.h"

#include <QPromise>

#include <algorithm>
#include <limits>
#include <variant>

namespace {

// For each kind of load, one property marks a load under way and the other asks for one more after
// it. They vanish with the feed, so a load cut off by a rebuild cannot hold up the next feed.
const char* const loadingNodesProperty = "tarvoltLoadingNodes";
const char* const loadAgainProperty = "tarvoltLoadNodesAgain";
const char* const loadingMessagesProperty = "tarvoltLoadingMessages";
const char* const loadMessagesAgainProperty = "tarvoltLoadMessagesAgain";

// Joins lambdas into one callable for std::visit, which picks the one matching the event's type.
// An event type that none of them accepts does not compile.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

MirrorProviders::MirrorProviders(Wiring wiring, Options options, QObject* parent)
    : QObject(parent), _wiring(std::move(wiring)), _options(options) {}

// The client is closed explicitly because mirrorApi() hands out shared references: dropping this
// one need not be the last.
MirrorProviders::~MirrorProviders() {
    _disposeRealtime();
    if (_api) _api->close();
    _api.reset();
}

// Missing settings compare as a default MirrorConfig, so passing none before anything else was set
// causes no rebuild and no signal.
void MirrorProviders::setConfig(const std::optional<MirrorConfig>& config) {
    const MirrorConfig next = config.value_or(MirrorConfig());
    if (next == _config) return;
    _config = next;
    _rebuildApi();
}

void MirrorProviders::databaseChanged() {
    // Only a running feed follows the database; without one there is nothing to rebuild.
    if (_realtime) _rebuildRealtime();
}

// The feed goes before the client it uses is closed. The signal is sent between the two builds: a
// slot sees the new client, but no feed yet.
void MirrorProviders::_rebuildApi() {
    _disposeRealtime();
    if (_api) {
        _api->close();
        _api.reset();
    }
    const std::optional<QUrl> base = _config.baseUrl();
    if (_config.enabled && base) {
        // The last reference may be held by a running request's continuation, so the client is
        // deleted later from the event loop. A replaced client is closed at once and again here,
        // so close() has to bear a second call.
        _api = std::shared_ptr<MirrorApi>(new MirrorApi(*base, _options.api), [](MirrorApi* api) {
            api->close();
            api->deleteLater();
        });
    }
    emit mirrorApiChanged();
    _rebuildRealtime();
}

// The member is cleared first, so code reached from dispose() finds no feed. Deletion is deferred
// because the call may come from one of the feed's own callbacks; the ingest, its child, goes with
// it.
void MirrorProviders::_disposeRealtime() {
    if (!_realtime) return;
    MirrorRealtime* old = _realtime;
    _realtime = nullptr;
    old->dispose();
    old->deleteLater();
}

// Keys are accepted only from an https address, as an answer over a plain connection could be
// altered on its way. Without a client the answer is false.
bool MirrorProviders::_acceptKeys() const { return _api && _api->base().scheme() == QLatin1String("https"); }

void MirrorProviders::_rebuildRealtime() {
    const bool had = _realtime;
    _disposeRealtime();
    const std::optional<QUrl> url = _config.webSocketUrl();
    if (!_config.active() || !url || !_api) {
        if (had) emit mirrorRealtimeChanged();
        return;
    }

    // The database is looked up at each build and the ingest stays bound to it; a later switch
    // takes effect through databaseChanged().
    AppDatabase& db = _wiring.database();
    MirrorIngest::Options ingestOptions;
    ingestOptions.acceptKeys = _acceptKeys();
    auto* ingest = new MirrorIngest(db, ingestOptions);
    QPointer<MirrorIngest> ingestGuard(ingest);

    // Each event waits for the ingest before the next one starts.
    MirrorRealtime::Handler handler = [ingestGuard](const MirrorEvent& event) -> QFuture<void> {
        // The guard is null once the feed has deleted its ingest; the event then counts as
        // handled.
        MirrorIngest* target = ingestGuard;
        if (!target) return readyFuture();
        return std::visit(Overloaded{
                              [target](const MirrorInit& e) { return target->messages(e.messages); },
                              [target](const MirrorNewMessage& e) { return target->messages({e.message}, true); },
                              [target](const MirrorRelayUpdate& e) { return target->relay(e.messageId, e.relay); },
                              [target](const MirrorNodeUpdate& e) { return target->nodes({e.node}); },
                              [](const MirrorOther&) { return readyFuture(); },
                          },
                          event.kind());
    };
    auto* realtime = new MirrorRealtime(
        *url, std::move(handler),
        [this](const QString& text, const std::optional<MirrorLogError>& error) { _log(text, error); },
        _options.realtime, this);
    // Called for a frame whose record could not be read; the feed then goes on with the next
    // frame.
    realtime->setUncaughtHandler([this](const MirrorLogError& error) {
        if (_wiring.reportError) _wiring.reportError(QStringLiteral("Зеркало: ") + error.message);
    });
    realtime->setLimits(_options.realtimeLimits);
    // Runs when the feed overflows, before its socket is closed. The raw feed pointer is enough
    // because the feed itself holds and calls this handler.
    realtime->setResyncHandler([this, realtime, ingestGuard] {
        _loadNodes(realtime, ingestGuard);
        _loadMissedMessages(realtime, ingestGuard);
    });
    // The ingest lives as long as the feed it serves.
    ingest->setParent(realtime);

    // The full node load and the jamming zones, side by side with the feed.
    std::shared_ptr<MirrorApi> api = _api;
    _loadNodes(realtime, ingestGuard);
    // unwrap() joins the request and the write into one future, so a failure of either reaches the
    // same journal line. No zones, or nowhere to store them, ends quietly.
    onOutcome(api->jammerZones()
                  .then(realtime,
                        [this](const std::optional<JammerZones>& zones) {
                            if (!zones || !_wiring.storeJammerZones) return readyFuture();
                            return _wiring.storeJammerZones(zones->encode());
                        })
                  .unwrap(),
              realtime, [this](const std::exception_ptr& error) {
                  if (error) _log(QStringLiteral("Зеркало: зоны глушилок не загружены"), MirrorLogError::of(error));
              });

    // Limits and handlers must be in place by now, since start() opens the socket at once and
    // applies the limits to it. The member is set first, so a slot called during the start already
    // finds the feed.
    _realtime = realtime;
    realtime->start();
    emit mirrorRealtimeChanged();
}

void MirrorProviders::_loadNodes(MirrorRealtime* realtime, const QPointer<MirrorIngest>& ingest) {
    if (!_api) return;
    // One load at a time for a feed: resynchronisations asked for while the nodes are loading
    // make one more load after it, however many of them came.
    if (realtime->property(loadingNodesProperty).toBool()) {
        realtime->setProperty(loadAgainProperty, true);
        return;
    }
    realtime->setProperty(loadingNodesProperty, true);
    QFuture<void> loaded =
        _api->nodes()
            .then(realtime,
                  [ingest](const QList<MirrorNode>& nodes) { return ingest ? ingest->nodes(nodes) : readyFuture(); })
            .unwrap();
    QPointer<MirrorRealtime> feed(realtime);
    const auto done = [this, feed, ingest] {
        if (!feed) return;
        // Both flags are cleared before the new call, which would otherwise take the load for a
        // running one and merely ask for another.
        feed->setProperty(loadingNodesProperty, false);
        if (!feed->property(loadAgainProperty).toBool()) return;
        feed->setProperty(loadAgainProperty, false);
        _loadNodes(feed, ingest);
    };
    // One continuation for both: a future keeps only the last one attached.
    loaded
        .then(realtime,
              [this, done](QFuture<void> finished) {
                  // A failed request or write is only logged; done() still runs, so the running
                  // mark is lifted and a load asked for meanwhile still starts.
                  try {
                      resultOf(finished);
                  } catch (...) {
                      _log(QStringLiteral("Зеркало: ноды не загружены"), MirrorLogError::of(std::current_exception()));
                  }
                  done();
              })
        .onCanceled(realtime, done);
}

void MirrorProviders::_loadMissedMessages(MirrorRealtime* realtime, const QPointer<MirrorIngest>& ingest) {
    if (!_api || !ingest) return;
    // One load at a time for a feed, as for the nodes.
    if (realtime->property(loadingMessagesProperty).toBool()) {
        realtime->setProperty(loadMessagesAgainProperty, true);
        return;
    }
    realtime->setProperty(loadingMessagesProperty, true);
    const QPointer<MirrorRealtime> feed(realtime);
    const std::shared_ptr<MirrorApi> api = _api;
    // Ends the whole walk over the pages, whichever page it stops at, and so is passed along from
    // page to page.
    const std::function<void(const std::exception_ptr&)> done = [this, feed,
                                                                 ingest](const std::exception_ptr& failure) {
        if (failure) _log(QStringLiteral("Зеркало: пропущенные сообщения не загружены"), MirrorLogError::of(failure));
        if (!feed) return;
        feed->setProperty(loadingMessagesProperty, false);
        if (!feed->property(loadMessagesAgainProperty).toBool()) return;
        feed->setProperty(loadMessagesAgainProperty, false);
        _loadMissedMessages(feed, ingest);
    };
    // The newest stored number is read once, before the first page. Pages are stored from the
    // newest down, so reading it again after a page would find that page's own messages and end
    // the walk too early. With no number there is no floor, and the walk ends at an empty page or
    // at the bound.
    onOutcome(ingest->newestMirrorId(), realtime,
              [this, feed, ingest, api, done](const std::optional<std::optional<qint64>>& newest,
                                              const std::exception_ptr& failure) {
                  if (failure) {
                      done(failure);
                      return;
                  }
                  // From the newest message the mirror has, back to the newest one stored here.
                  _historyPage(feed, ingest, api, std::numeric_limits<qint64>::max(), *newest, 0, done);
              });
}

void MirrorProviders::_historyPage(const QPointer<MirrorRealtime>& feed, const QPointer<MirrorIngest>& ingest,
                                   const std::shared_ptr<MirrorApi>& api, qint64 before, std::optional<qint64> floor,
                                   int fetched, const std::function<void(const std::exception_ptr&)>& done) {
    // The ingest is a child of the feed, so when either is gone the feed's flags no longer matter
    // and done() is not needed.
    if (!feed || !ingest) return;
    onOutcome(
        api->chatHistory(before), feed,
        [this, feed, ingest, api, before, floor, fetched, done](const std::optional<QList<MirrorMessage>>& page,
                                                                const std::exception_ptr& failure) {
            if (failure || !ingest) {
                done(failure);
                return;
            }
            // What is stored already is left as it is.
            QList<MirrorMessage> missed;
            // Starts at the bound itself, so a page that brings nothing older leaves it unchanged
            // and ends the walk instead of asking for the same page forever.
            qint64 oldest = before;
            for (const MirrorMessage& m : *page) {
                oldest = std::min(oldest, m.id);
                if (!floor || m.id > *floor) missed.append(m);
            }
            // The whole page counts toward the bound, stored messages included. With floor 100, a
            // page of 150 to 121 is stored whole and the next is asked for before 121; of 120 to
            // 91, only 120 to 101 are stored, and 91 is not above the floor, so the walk stops.
            const int total = fetched + int(page->size());
            const bool more =
                !page->isEmpty() && oldest < before && (!floor || oldest > *floor) && total < mirrorlimits::messages;
            // The next page is requested only after this one is stored, and a failed write ends
            // the walk.
            onOutcome(ingest->messages(missed), feed,
                      [this, feed, ingest, api, oldest, floor, total, more, done](const std::exception_ptr& stored) {
                          if (stored || !more) {
                              done(stored);
                              return;
                          }
                          _historyPage(feed, ingest, api, oldest, floor, total, done);
                      });
        });
}

QFuture<void> MirrorProviders::refreshNode(quint32 nodeNum) {
    if (!_api) return readyFuture();
    std::shared_ptr<MirrorApi> api = _api;
    // Read before the request, so it describes the client that answers even if the settings change
    // meanwhile. The database, in contrast, is looked up when the answer arrives.
    const bool acceptKeys = _acceptKeys();
    QFuture<void> stored = api->node(nodeNum)
                               .then(this,
                                     [this, acceptKeys](const std::optional<MirrorNode>& node) {
                                         if (!node) return readyFuture();
                                         MirrorIngest::Options options;
                                         options.acceptKeys = acceptKeys;
                                         auto* ingest = new MirrorIngest(_wiring.database(), options, this);
                                         QFuture<void> done = ingest->nodes({*node});
                                         done.then(ingest, [ingest](QFuture<void>) { ingest->deleteLater(); });
                                         return done;
                                     })
                               .unwrap();
    // Failures are ignored: the refresh completes normally.
    return stored.then([](QFuture<void> done) {
        // The continuation takes the future itself, not its value, so it also runs after a
        // failure, which is swallowed here.
        try {
            resultOf(done);
        } catch (...) {
        }
    });
}

// A connected socket is replaced as well, and the retry waits start again from the first one.
void MirrorProviders::resume() {
    if (_realtime) _realtime->reconnectNow();
}

// With an error the journal gets two texts, one ending in the error's message and one in its type
// name.
void MirrorProviders::_log(const QString& text, const std::optional<MirrorLogError>& error) {
    if (!_wiring.journal) return;
    if (!error) {
        _wiring.journal->add(JournalKind::app, text);
        return;
    }
    _wiring.journal->add(JournalKind::app, text + QStringLiteral(": ") + error->message,
                         text + QStringLiteral(" (") + error->typeName + QLatin1Char(')'));
}
