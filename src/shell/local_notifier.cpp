/*
 * Sends each notification to the session bus's service and turns a click reported by the service
 * back into the payload given with it. show() goes through init() first, so the click subscription
 * exists before the first Notify is sent. The answer to Notify brings the service's own id: it is
 * kept under our id for the next replacement, and it keys the payload that a later click looks up.
 * Without a bus, or when the call fails, the text goes to the fallback, whose clicks return
 * through fallbackClicked() and end in the same signal.
 */
#include "shell/local_notifier.h"

#include "core/async/future_outcome.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPromise>
#include <QVariantMap>

#include <stdexcept>

namespace {
const QString _notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString _notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString _notificationsInterface = QStringLiteral("org.freedesktop.Notifications");

QFuture<void> _failedShow(const QString& text) {
    QPromise<void> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(std::runtime_error(text.toStdString())));
    promise.finish();
    return promise.future();
}
}  // namespace

LocalNotifier::LocalNotifier(QDBusConnection bus, QObject* parent) : QObject(parent), _bus(std::move(bus)) {}

LocalNotifier::~LocalNotifier() = default;

// The outcome of the first call is kept in _initError and repeated by later calls. So
// setFallback() has to come before it: with no bus and no fallback the error stays, and a fallback
// set afterwards does not clear it.
QFuture<void> LocalNotifier::init() {
    if (!_initialized) {
        _initialized = true;
        if (_bus.isConnected()) {
            _bus.connect(_notificationsService, _notificationsPath, _notificationsInterface,
                         QStringLiteral("ActionInvoked"), this, SLOT(_onActionInvoked(uint, QString)));
        } else if (!_fallback) {
            _initError = QStringLiteral("нет сеансовой шины D-Bus");
        }
        // Being started by a click on a notification is a Windows matter; the session bus has none.
    }
    if (!_initError.isEmpty()) return _failedShow(_initError);
    return QtFuture::makeReadyFuture();
}

bool LocalNotifier::requestPermission() {
    // init() has finished when it returns.
    return !failureOf(init());
}

QFuture<void> LocalNotifier::show(qint64 id, const QString& title, const QString& body, const QString& payload) {
    QFuture<void> ready = init();
    if (!_initError.isEmpty()) return ready;
    // Holds copies of the texts, because it may run only when the service's answer arrives, long
    // after show() has returned.
    auto useFallback = [this, title, body, payload](const QString& why) -> QFuture<void> {
        if (_fallback && _fallback(title, body, payload)) return QtFuture::makeReadyFuture();
        return _failedShow(why);
    };
    if (!_bus.isConnected()) return useFallback(QStringLiteral("нет сеансовой шины D-Bus"));

    // The second argument is the service's id from the last show under this id, or 0, which asks
    // for a new notification. The final -1 leaves the time on screen to the service.
    QDBusMessage call = QDBusMessage::createMethodCall(_notificationsService, _notificationsPath,
                                                       _notificationsInterface, QStringLiteral("Notify"));
    // The service may render a subset of HTML in the body: the text goes in escaped.
    call << appName << _serverIds.value(id, 0u) << QString() << title << body.toHtmlEscaped()
         << QStringList{QStringLiteral("default"), QStringLiteral("Открыть")} << QVariantMap() << qint32(-1);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, promise, id, payload, useFallback](QDBusPendingCallWatcher*) {
                watcher->deleteLater();
                QDBusPendingReply<uint> reply = *watcher;
                if (reply.isError()) {
                    QFuture<void> other = useFallback(reply.error().message());
                    if (other.isValid() && other.isFinished()) {
                        // The fallback's failure has to be carried over to the promise by hand;
                        // otherwise finish() alone would report success.
                        try {
                            resultOf(other);
                        } catch (...) {
                            promise->setException(std::current_exception());
                        }
                    }
                    promise->finish();
                    return;
                }
                const uint serverId = reply.value();
                // The service may answer with a new id instead of the old one. If our id 5 was
                // shown as 12 and is now 15, the payload of 12 is dropped and 5 points to 15.
                if (const uint previous = _serverIds.value(id, 0u); previous && previous != serverId)
                    _payloads.remove(previous);
                _serverIds.insert(id, serverId);
                _payloads.insert(serverId, payload);
                promise->finish();
            });
    return future;
}

// An id with no stored payload, such as one of another program's notifications, yields an empty
// string and emits nothing.
void LocalNotifier::_onActionInvoked(uint serverId, const QString& actionKey) {
    if (actionKey != QLatin1String("default")) return;
    const QString payload = _payloads.value(serverId);
    // An empty payload opens nothing.
    if (!payload.isEmpty()) emit tapped(payload);
}

void LocalNotifier::fallbackClicked(const QString& payload) {
    if (!payload.isEmpty()) emit tapped(payload);
}
