/*
 * Joins the two alert watchers to the data they ask for and to the notifier that shows their
 * alerts. Every switch of the database runs _dispose() and then _build(), so a pair of watchers
 * belongs to one database. The start is a chain of futures, and each step compares its generation
 * with the current one before it touches a watcher. A click takes the opposite way: its payload
 * comes from the notifier into open(), which turns it into a route.
 */
#include "shell/notification_wiring.h"

#include "app/provider_container.h"
#include "chat/chat_providers.h"
#include "chat/chat_settings.h"
#include "core/async/future_outcome.h"
#include "core/radio/journal.h"
#include "core/radio/radio_session.h"
#include "notify/alert_notification.h"
#include "notify/alert_watcher.h"
#include "notify/open_chats.h"
#include "notify/trace_alert_watcher.h"
#include "notify/trace_payload.h"
#include "shell/app_router.h"
#include "shell/local_notifier.h"
#include "shell/route_table.h"
#include "store/app_settings.h"

namespace {

// The failure of a finished future in its own words (for the journal), or none.
std::optional<QString> _futureFailure(QFuture<void> future) {
    if (const std::exception_ptr failure = failureOf(future)) return failureDetail(failure);
    return std::nullopt;
}

}  // namespace

NotificationWiring::NotificationWiring(ProviderContainer& providers, LocalNotifier& notifier, AppRouter& router,
                                       std::function<bool()> windowActive, std::function<void()> bringToFront,
                                       QObject* parent)
    : QObject(parent),
      _providers(providers),
      _notifier(notifier),
      _router(router),
      _windowActive(std::move(windowActive)),
      _bringToFront(std::move(bringToFront)) {
    connect(&_notifier, &LocalNotifier::tapped, this, &NotificationWiring::open);
    connect(&_providers, &ProviderContainer::databaseProviderChanged, this, [this] {
        // Disposing first also empties both pointers. Otherwise the assignments in _build() would
        // delete the old watchers on the spot, even with one of their calls still on the stack.
        _dispose();
        _build();
    });
    _build();
}

NotificationWiring::~NotificationWiring() {
    // The end of the application: the databases close right after, so nothing of the watchers may
    // run later (a drain under way included). They go now, and their pending answers with them.
    if (_alerts) _alerts->dispose();
    if (_traces) _traces->dispose();
    _alerts.reset();
    _traces.reset();
}

AlertSettings NotificationWiring::alertSettings() const {
    const AppSettings& settings = _providers.appSettings();
    // Filled by position: direct, reaction, reply, mention. The order must stay that of the fields
    // in AlertSettings.
    return {settings.notifyDirect(), settings.notifyReaction(), settings.notifyReply(), settings.notifyMention()};
}

bool NotificationWiring::traceSwitch() const { return _providers.appSettings().notifyTraceroute(); }

// The callbacks made here keep references to the journal, the open chats and the radio session, so
// these must outlive the watchers and the start chain.
void NotificationWiring::_build() {
    AppDatabase& db = _providers.databaseProvider();
    Journal& journal = _providers.journalProvider();
    OpenChats& openChats = _providers.openChatsProvider();
    RadioSession& radio = _providers.radioProvider();
    ChatSettings* chatSettings = _providers.chatProviders().settings();
    auto ownNum = [&radio] { return radio.myNodeNum(); };
    auto onShowFailed = [this, &journal](QFuture<void> shown) {
        // The continuation takes the future itself, not its value, so it runs after a failure too
        // and can write it to the journal.
        shown.then(this, [&journal](QFuture<void> done) {
            if (const auto error = _futureFailure(done))
                journal.add(JournalKind::app, QStringLiteral("Уведомление: ") + *error);
        });
    };
    auto show = [this, onShowFailed](const AlertNotification& n) {
        onShowFailed(_notifier.show(n.id, n.title, n.body, n.payload));
    };

    // The switches are passed as callbacks, so a change in the settings counts at the next
    // question without a rebuild. The open chat test needs both an open chat and an active window:
    // a chat open behind another program's window answers false, as does an unset _windowActive.
    _alerts = std::make_unique<AlertWatcher>(
        db, ownNum, [this] { return alertSettings(); },
        [this, &openChats](const QString& chat) { return openChats.isOpen(chat) && _windowActive && _windowActive(); },
        [chatSettings](const QString& chat, const QString& body) {
            // Without chat settings nothing is hidden. Otherwise the filter is also told whether
            // this chat is on the list of chats it is switched off for.
            if (!chatSettings) return false;
            return chatSettings->messageFilter().hides(body, chatSettings->messageFilterOffChats().contains(chat));
        },
        [show](const MessageAlert& alert) { show(AlertNotification::of(alert)); });
    _traces = std::make_unique<TraceAlertWatcher>(
        db, ownNum, [this] { return traceSwitch(); },
        [show](const TraceAlert& alert) { show(AlertNotification::of(alert)); });

    // The notifier, then the message watcher, then the traceroute watcher; a failure ends the
    // sequence and leaves the later ones unstarted for this build.
    const int generation = ++_generation;
    // Cleared before the chain begins: init() can return a finished future, whose continuation may
    // run at once and end the start.
    _started = false;
    // Plain pointers, because the members may hold other watchers by the time a step runs. They
    // may be used only after the generation check, since a rebuild deletes what they point to.
    AlertWatcher* alerts = _alerts.get();
    TraceAlertWatcher* traces = _traces.get();
    // A failure is journalled even when its build is outdated, but only the current build may
    // announce its end. If build 1 fails while build 2 is starting, the line is written and build
    // 2 stays unstarted.
    auto fail = [this, &journal, generation](const QString& error) {
        journal.add(JournalKind::app, QStringLiteral("Уведомления не запущены: ") + error);
        if (generation == _generation) _setStarted();
    };
    // On a rebuild init() only repeats its first outcome, so a notifier that failed once ends each
    // later chain here as well.
    _notifier.init().then(this, [this, generation, alerts, traces, fail](QFuture<void> init) {
        if (const auto error = _futureFailure(init)) return fail(*error);
        if (generation != _generation) return;
        alerts->start().then(this, [this, generation, traces, fail](QFuture<void> alertsStarted) {
            if (const auto error = _futureFailure(alertsStarted)) return fail(*error);
            if (generation != _generation) return;
            traces->start().then(this, [this, generation, fail](QFuture<void> tracesStarted) {
                if (const auto error = _futureFailure(tracesStarted)) return fail(*error);
                if (generation == _generation) _setStarted();
            });
        });
    });
}

void NotificationWiring::_setStarted() {
    // Set before the signal, so that a listener asking isStarted() already gets true.
    _started = true;
    emit started();
}

void NotificationWiring::_dispose() {
    if (_alerts) _alerts->dispose();
    if (_traces) _traces->dispose();
    // A drain under way finishes on the old database; the watchers go once control returns.
    if (_alerts) _alerts.release()->deleteLater();
    // release() gives up ownership before deleteLater(), so the object is deleted once, by the
    // event loop.
    if (_traces) _traces.release()->deleteLater();
}

void NotificationWiring::open(const QString& payload) {
    if (payload.isEmpty()) return;
    // A payload that holds no traceroute id is taken as a chat id.
    if (const auto traceId = traceIdFromPayload(payload))
        _router.push(QStringLiteral("/traceroute/") + QString::number(*traceId));
    else
        _router.go(routes::chatAddress(payload));
    if (_bringToFront) _bringToFront();
}
