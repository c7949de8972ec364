/*
 * Wraps one client of the asynchronous Paho library in a QObject. The library is given a number
 * instead of a pointer; its callbacks look the number up in a shared registry and queue the work
 * to the object's own thread, where the state is changed and the signals are emitted. A callback
 * for a client that is gone finds no entry and is dropped. `connect` comes first and answers
 * through a future, `subscribe` and `publish` need a live connection, and `close` leads to a
 * single `closed` signal.
 */
#include "mqtt/paho_client.h"

#include "mqtt/mqtt_link_error.h"
#include "mqtt/mqtt_rejected.h"

#include <MQTTAsync.h>

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// How long a closing client waits for the library to confirm the DISCONNECT before it goes.
constexpr int closeWaitMs = 2000;

// Live clients by their number. Never destroyed: the library's threads may still call back while
// the process ends.
struct Registry {
    // Guards every member below: clients change them on their own threads while the library's
    // threads read them.
    QMutex mutex;
    QHash<quintptr, PahoClient*> entries;
    // The number of filters of a client's SUBSCRIBE waiting for its answer: the library hands
    // over the granted codes without their count.
    QHash<quintptr, int> subscribing;
    // The payload limit of a client that has one.
    QHash<quintptr, int> payloadLimits;
    // Raised before use, so the first client is number 1 and a null context names none. Numbers
    // are not handed out again, so a late callback cannot reach a newer client that happens to lie
    // at the same address.
    quintptr next = 0;
};

// A granted code of a SUBACK that refuses the filter.
constexpr int refusedFilter = 0x80;

Registry& _registry() {
    // The language sets up a function's static once even when several threads get here first
    // together.
    static Registry* registry = new Registry();
    return *registry;
}

// The number only travels in pointer form; it is turned back with a cast and must never be
// dereferenced.
void* _context(quintptr key) { return reinterpret_cast<void*>(key); }

// Runs `call(client)` on the client's thread, when the number still names a live client.
template <class F>
void _post(void* context, F&& call) {
    Registry& registry = _registry();
    // Held until the call is queued. The destructor removes its entry under the same lock, so the
    // client cannot vanish between the lookup and `invokeMethod`; calls still queued when it is
    // destroyed are discarded by Qt.
    QMutexLocker lock(&registry.mutex);
    const auto found = registry.entries.constFind(quintptr(context));
    if (found == registry.entries.cend()) return;
    PahoClient* client = *found;
    QMetaObject::invokeMethod(
        client, [client, call = std::forward<F>(call)]() mutable { call(client); }, Qt::QueuedConnection);
}

void _initLibrary() {
    // The setup is for the whole process, not for one client, and has to precede the first handle;
    // `connect` therefore calls this before anything else.
    static std::once_flag once;
    std::call_once(once, [] {
        // OpenSSL 3 initialises itself, and Qt uses it too: the library leaves it alone. Its own
        // trace stays off.
        MQTTAsync_init_options options = MQTTAsync_init_options_initializer;
        options.do_openssl_init = 0;
        MQTTAsync_global_init(&options);
        MQTTAsync_setTraceCallback(nullptr);
        MQTTAsync_setTraceLevel(MQTTASYNC_TRACE_FATAL);
    });
}

QString _text(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// The reason of an OpenSSL error line ("…:error:0A000086:SSL routines:function:certificate
// verify failed:file:line:" gives "certificate verify failed").
QString _sslReason(const QString& line) {
    const QStringList fields = line.trimmed().split(QLatin1Char(':'));
    // In the example the parts count from 0: "error" is part 1 and the reason part 5, so at least
    // six are needed. A line of another shape is returned whole.
    if (fields.size() > 5 && fields.at(1) == QLatin1String("error") && !fields.at(5).isEmpty()) return fields.at(5);
    return line.trimmed();
}

}  // namespace

// The library's callbacks: each copies what it was given and moves on to the client's thread.
struct PahoCallbacks {
    // Whether a payload of this length is above the client's limit: it is then never copied.
    static bool _oversized(void* context, qint64 length) {
        Registry& registry = _registry();
        QMutexLocker lock(&registry.mutex);
        const int limit = registry.payloadLimits.value(quintptr(context), 0);
        // A client without an entry reads as 0, which means no limit. With a limit of 500, a total
        // of 500 passes and 501 does not.
        return limit > 0 && length > limit;
    }

    static void connected(void* context, MQTTAsync_successData*) {
        _post(context, [](PahoClient* client) { client->_onConnected(); });
    }

    static void connectFailed(void* context, MQTTAsync_failureData* data) {
        // The library may give no details. The general failure code lies outside 1 to 5, so
        // `_onConnectFailed` does not take it for an answer of the broker.
        const int code = data ? data->code : MQTTASYNC_FAILURE;
        const QString message = data ? _text(data->message) : QString();
        _post(context, [code, message](PahoClient* client) { client->_onConnectFailed(code, message); });
    }

    static int sslError(const char* text, size_t length, void* context) {
        const QString line = QString::fromUtf8(text, qsizetype(length));
        _post(context, [line](PahoClient* client) { client->_onSslError(line); });
        return 0;
    }

    static int messageArrived(void* context, char* topicName, int topicLength, MQTTAsync_message* message) {
        // The topic goes to the radio in the same frame as the payload, so both count.
        const qsizetype topicBytes = topicLength > 0 ? topicLength : qsizetype(topicName ? std::strlen(topicName) : 0);
        if (_oversized(context, qint64(message->payloadlen) + topicBytes)) {
            // Returning 1 tells the library that the message is dealt with, which leaves both the
            // message and the topic to be freed here. Returning 0 would make it deliver the
            // message again.
            MQTTAsync_freeMessage(&message);
            MQTTAsync_free(topicName);
            _post(context, [](PahoClient* client) { client->_onOversized(); });
            return 1;
        }
        const QString topic = topicLength > 0 ? QString::fromUtf8(topicName, topicLength) : _text(topicName);
        const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
        const bool retained = message->retained != 0;
        // Text and payload have been copied into Qt objects by now; the library's memory must not
        // be touched after these two calls.
        MQTTAsync_freeMessage(&message);
        MQTTAsync_free(topicName);
        _post(context,
              [topic, payload, retained](PahoClient* client) { client->_onMessage(topic, payload, retained); });
        return 1;
    }

    static void subscribed(void* context, MQTTAsync_successData* data) {
        int filters = 0;
        {
            Registry& registry = _registry();
            QMutexLocker lock(&registry.mutex);
            // Taken out, so a count serves one answer; a missing one gives 0 and reports no
            // refusal. The block ends the lock before `_post`, which takes the same non-recursive
            // mutex and would otherwise block forever.
            filters = registry.subscribing.take(quintptr(context));
        }
        // One filter's code is given as such, several as a list.
        bool refused = false;
        if (data && filters == 1) refused = data->alt.qos == refusedFilter;
        if (data && filters > 1 && data->alt.qosList)
            for (int i = 0; i < filters; ++i) refused = refused || data->alt.qosList[i] == refusedFilter;
        if (refused) _post(context, [](PahoClient* client) { client->_onSubscriptionRefused(); });
    }

    static void subscribeFailed(void* context, MQTTAsync_failureData* data) {
        {
            Registry& registry = _registry();
            QMutexLocker lock(&registry.mutex);
            // The request is over, so its count must not be left for a later answer. Here too the
            // lock ends before `_post` needs it.
            registry.subscribing.remove(quintptr(context));
        }
        // The broker's refusal carries its code. Any other failure means the request never got an
        // answer: the connection went while it was out, which is a lost connection, not a refusal.
        if (data && data->code == refusedFilter) {
            _post(context, [](PahoClient* client) { client->_onSubscriptionRefused(); });
            return;
        }
        const QString cause = data ? _text(data->message) : QString();
        _post(context, [cause](PahoClient* client) { client->_onLost(cause); });
    }

    static void connectionLost(void* context, char* cause) {
        const QString text = _text(cause);
        _post(context, [text](PahoClient* client) { client->_onLost(text); });
    }

    static void disconnected(void* context, MQTTAsync_successData*) {
        _post(context, [](PahoClient* client) { client->_onClosed(); });
    }

    static void disconnectFailed(void* context, MQTTAsync_failureData*) {
        // A failed DISCONNECT ends the closing just as a successful one does: there is nothing
        // more to wait for.
        _post(context, [](PahoClient* client) { client->_onClosed(); });
    }
};

PahoClient::PahoClient(QObject* parent) : QObject(parent) {
    Registry& registry = _registry();
    QMutexLocker lock(&registry.mutex);
    _key = ++registry.next;
    registry.entries.insert(_key, this);
}

PahoClient::~PahoClient() {
    {
        Registry& registry = _registry();
        QMutexLocker lock(&registry.mutex);
        // The entry goes first, so callbacks from here on find no client. The lock is released
        // before the handle is destroyed, so a callback running at that moment can still take it
        // and return.
        registry.entries.remove(_key);
        registry.subscribing.remove(_key);
        registry.payloadLimits.remove(_key);
    }
    if (_handle) {
        MQTTAsync handle = _handle;
        _handle = nullptr;
        MQTTAsync_destroy(&handle);
    }
    // The credentials do not linger in freed memory.
    _password.fill('\0');
    _username.fill('\0');
}

QFuture<void> PahoClient::connect(const Settings& settings) {
    _initLibrary();
    _connect = std::make_unique<QPromise<void>>();
    _connect->start();
    // Fetched now because `_finishConnect` moves the promise away, which can happen before this
    // method returns.
    const QFuture<void> future = _connect->future();

    // Kept as members because the library calls below are handed bare pointers into these bytes.
    _uri = settings.serverUri.toUtf8();
    _clientId = settings.clientId.toUtf8();
    _username = settings.username.toUtf8();
    _password = settings.password.toUtf8();
    _caFile = settings.caFile.toUtf8();
    // Entered before the connection starts, so the first message is already measured. Zero or a
    // negative value sets no limit.
    if (settings.maxPayloadBytes > 0) {
        Registry& registry = _registry();
        QMutexLocker lock(&registry.mutex);
        registry.payloadLimits.insert(_key, settings.maxPayloadBytes);
    }

    MQTTAsync handle = nullptr;
    MQTTAsync_createOptions createOptions = MQTTAsync_createOptions_initializer;
    createOptions.MQTTVersion = MQTTVERSION_3_1_1;
    createOptions.sendWhileDisconnected = 0;
    int rc = MQTTAsync_createWithOptions(&handle, _uri.constData(), _clientId.constData(), MQTTCLIENT_PERSISTENCE_NONE,
                                         nullptr, &createOptions);
    if (rc != MQTTASYNC_SUCCESS) {
        // The failure travels through the future like all later ones, so a caller has one place to
        // look for it.
        _finishConnect(std::make_exception_ptr(MqttLinkError(
            QStringLiteral("клиент MQTT не создан для адреса %1 (код %2)").arg(settings.serverUri).arg(rc))));
        return future;
    }
    _handle = handle;
    // The library accepts callbacks only before the connection is started.
    MQTTAsync_setCallbacks(handle, _context(_key), &PahoCallbacks::connectionLost, &PahoCallbacks::messageArrived,
                           nullptr);

    const bool secure = _uri.startsWith("ssl://") || _uri.startsWith("wss://");
    const bool webSocket = _uri.startsWith("ws://") || _uri.startsWith("wss://");
    MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
    if (webSocket) {
        const MQTTAsync_connectOptions ws = MQTTAsync_connectOptions_initializer_ws;
        // Replaces the whole structure, so it has to come before the single fields are set.
        options = ws;
    }
    options.keepAliveInterval = settings.keepAliveSeconds;
    // The broker keeps no subscriptions from an earlier connection: they have to be made again
    // after each connect.
    options.cleansession = 1;
    options.connectTimeout = settings.connectTimeoutSeconds;
    options.MQTTVersion = MQTTVERSION_3_1_1;
    // The library does not try again by itself; a lost connection is reported through
    // `connectionLost` and stays lost.
    options.automaticReconnect = 0;
    options.will = nullptr;
    options.onSuccess = &PahoCallbacks::connected;
    options.onFailure = &PahoCallbacks::connectFailed;
    options.context = _context(_key);
    // MQTT 3.1.1 allows no password without a user name, so a password alone is not sent.
    if (!_username.isEmpty()) {
        options.username = _username.constData();
        options.password = _password.constData();
    }
    // The library's defaults leave the host-name check off: the server's certificate is checked
    // against the trust store and must name the host, or the broker credentials would go to
    // whoever answers.
    MQTTAsync_SSLOptions ssl = MQTTAsync_SSLOptions_initializer;
    ssl.enableServerCertAuth = 1;
    ssl.verify = 1;
    // Without a CA file the pointer is null and the default trust store, left enabled below, is
    // used.
    ssl.trustStore = _caFile.isEmpty() ? nullptr : _caFile.constData();
    ssl.disableDefaultTrustStore = 0;
    ssl.ssl_error_cb = &PahoCallbacks::sslError;
    ssl.ssl_error_context = _context(_key);
    if (secure) options.ssl = &ssl;

    rc = MQTTAsync_connect(handle, &options);
    // When the call itself fails, no callback follows, so the future has to be finished here.
    if (rc != MQTTASYNC_SUCCESS)
        _finishConnect(
            std::make_exception_ptr(MqttLinkError(QStringLiteral("подключение не начато (код %1)").arg(rc))));
    return future;
}

void PahoClient::_finishConnect(const std::exception_ptr& error) {
    if (!_connect) return;
    // Moved out before it is finished, so a second outcome finds no promise and does nothing, and
    // code that runs on completion already sees the attempt as over. A null error means success.
    std::unique_ptr<QPromise<void>> promise = std::move(_connect);
    if (error) promise->setException(error);
    promise->finish();
}

void PahoClient::_onConnected() {
    // The call was queued, so the connection may be gone again by now. The code -1 is no CONNACK
    // code and gives the general text.
    if (isConnected())
        _finishConnect(nullptr);
    else
        _finishConnect(std::make_exception_ptr(MqttRejected::fromReturnCode(-1)));
}

void PahoClient::_onConnectFailed(int code, const QString&) {
    // An answer from the broker comes first, even when a TLS line was noted. Code -1 gives the
    // "TLS: " text if there was such a line, else the general one.
    if (code >= 1 && code <= 5)
        _finishConnect(std::make_exception_ptr(MqttRejected::fromReturnCode(code)));
    else if (_sslError)
        _finishConnect(std::make_exception_ptr(MqttLinkError(QStringLiteral("TLS: ") + *_sslError)));
    else
        _finishConnect(std::make_exception_ptr(MqttRejected::fromReturnCode(code)));
}

void PahoClient::_onSslError(const QString& line) {
    // The last line names the failure that ended the handshake.
    _sslError = _sslReason(line);
}

// Only notes the reason; it is shown once the library reports the failed attempt to
// `_onConnectFailed`.
void PahoClient::refuseTls(const QString& reason) { _sslError = reason; }

int PahoClient::subscribe(const QStringList& filters, int qos) {
    if (!isConnected()) return MQTTASYNC_DISCONNECTED;
    QList<QByteArray> topics;
    std::vector<char*> topicPointers;
    std::vector<int> qosList;
    for (const QString& filter : filters) topics.append(filter.toUtf8());
    // The library gets bare pointers, so `topics` has to stay alive and unchanged until the call
    // below returns.
    for (QByteArray& topic : topics) {
        topicPointers.push_back(topic.data());
        qosList.push_back(qos);
    }
    // A SUBSCRIBE must name at least one filter, so an empty list counts as done and nothing is
    // sent.
    if (topicPointers.empty()) return MQTTASYNC_SUCCESS;
    Registry& registry = _registry();
    {
        QMutexLocker lock(&registry.mutex);
        // Noted before the request goes out: the answer can arrive on another thread before
        // `MQTTAsync_subscribeMany` returns.
        registry.subscribing.insert(_key, int(topicPointers.size()));
    }
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.onSuccess = &PahoCallbacks::subscribed;
    options.onFailure = &PahoCallbacks::subscribeFailed;
    options.context = _context(_key);
    const int rc =
        MQTTAsync_subscribeMany(_handle, int(topicPointers.size()), topicPointers.data(), qosList.data(), &options);
    if (rc != MQTTASYNC_SUCCESS) {
        QMutexLocker lock(&registry.mutex);
        // A request that was not started gets no answer, so its count is withdrawn.
        registry.subscribing.remove(_key);
    }
    return rc;
}

bool PahoClient::publish(const QString& topic, const QByteArray& payload, bool retain, int qos) {
    if (!isConnected()) return false;
    const QByteArray name = topic.toUtf8();
    MQTTAsync_message message = MQTTAsync_message_initializer;
    // The library's structure has no const pointer; the cast only fits its type.
    message.payload = const_cast<char*>(payload.constData());
    message.payloadlen = int(payload.size());
    message.qos = qos;
    message.retained = retain ? 1 : 0;
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    // True means that the library took the message over, not that the broker has confirmed it.
    return MQTTAsync_sendMessage(_handle, name.constData(), &message, &options) == MQTTASYNC_SUCCESS;
}

// False as soon as `close` begins, even while the link is still up, so nothing new is sent during
// the closing.
bool PahoClient::isConnected() const { return _handle && !_closing && MQTTAsync_isConnected(_handle); }

void PahoClient::_onMessage(const QString& topic, const QByteArray& payload, bool retained) {
    // Messages queued before `close` can still arrive here afterwards and are dropped.
    if (!_closing) emit messageArrived(topic, payload, retained);
}

void PahoClient::_onOversized() {
    if (!_closing) emit oversizedDropped();
}

void PahoClient::_onLost(const QString& cause) {
    if (!_closing) emit connectionLost(cause);
}

void PahoClient::_onSubscriptionRefused() {
    if (!_closing) emit subscriptionRefused();
}

void PahoClient::close() {
    if (_closing) return;
    // Asked before `_closing` is set, since `isConnected` is false from then on and no DISCONNECT
    // would be sent.
    const bool connected = isConnected();
    _closing = true;
    // Destroying an unfinished promise cancels its future, so a waiting caller is released without
    // a result.
    _connect.reset();
    if (connected) {
        MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
        // No time is granted to messages still in flight.
        options.timeout = 0;
        options.onSuccess = &PahoCallbacks::disconnected;
        options.onFailure = &PahoCallbacks::disconnectFailed;
        options.context = _context(_key);
        if (MQTTAsync_disconnect(_handle, &options) == MQTTASYNC_SUCCESS) {
            // The callback and this timer both lead to `_onClosed`; whichever comes first counts.
            QTimer::singleShot(closeWaitMs, this, &PahoClient::_onClosed);
            return;
        }
    }
    // With nothing to wait for, `closed` still comes from the event loop and never from inside
    // `close`, so callers see the same order either way.
    QMetaObject::invokeMethod(this, &PahoClient::_onClosed, Qt::QueuedConnection);
}

void PahoClient::_onClosed() {
    if (_closed) return;
    _closed = true;
    emit closed();
}
