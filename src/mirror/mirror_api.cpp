/*
 * Asks a mirror server for nodes, chat pages and jamming zones over HTTP and gives each answer
 * back as a future. The public calls only choose a path, a query and a reader; one shared template
 * sends the GET, bounds its time and size, checks the reply, and has a worker parse the JSON and
 * run the reader. Failures of these steps reach the caller as the future's exception, not as a
 * throw from the call. Closing aborts the running requests, and a call made afterwards gets a
 * future that has already failed.
 */
#include "mirror/mirror_api.h"

#include "mirror/mirror_api_exception.h"
#include "mirror/mirror_limits.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <variant>

namespace {

// These properties carry the reason for an abort to the finished handler, which otherwise would
// see just a cancelled request. They must be set before abort(), because abort() itself emits
// finished().
const char* const timedOutProperty = "tarvoltTimedOut";
const char* const tooLargeProperty = "tarvoltTooLarge";

// What the network layer reads ahead of the body taken so far.
constexpr qint64 readBufferBytes = 256 * 1024;

MirrorApiException notJson() { return MirrorApiException(QStringLiteral("ответ не похож на API зеркала (не JSON)")); }

// "16 МБ", or "64 КБ" below a megabyte.
QString sizeText(qint64 bytes) {
    // Integer division rounds down, so 1.5 megabytes shows as "1 МБ"; below 1024 bytes the floor
    // of 1 keeps the text from saying "0 КБ".
    if (bytes >= 1024 * 1024) return QStringLiteral("%1 МБ").arg(bytes / (1024 * 1024));
    return QStringLiteral("%1 КБ").arg(std::max<qint64>(1, bytes / 1024));
}

template <class T>
QFuture<T> failedNow(const std::exception_ptr& error) {
    // The future is finished before it is returned, so callers handle this failure the same way as
    // one from the network.
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(error);
    promise.finish();
    return future;
}

QList<MirrorNode> readNodeList(const MirrorJson& answer) {
    QList<MirrorNode> nodes;
    for (const MirrorJson& element : answer.member(QStringLiteral("nodes")).toArray()) {
        // The cap counts parsed nodes, not array elements; entries that tryParse rejects are
        // skipped and don't use it up.
        if (nodes.size() >= mirrorlimits::nodes) break;
        if (std::optional<MirrorNode> node = MirrorNode::tryParse(element)) nodes.append(std::move(*node));
    }
    return nodes;
}

}  // namespace

MirrorApi::MirrorApi(QUrl base, QObject* parent) : MirrorApi(std::move(base), Options(), parent) {}

MirrorApi::MirrorApi(QUrl base, Options options, QObject* parent)
    : QObject(parent), _base(std::move(base)), _options(options), _network(new QNetworkAccessManager(this)) {}

MirrorApi::~MirrorApi() { close(); }

void MirrorApi::close() {
    if (_closed) return;
    // Set before the aborts: a caller's continuation that starts a new request while they run then
    // gets the failed future.
    _closed = true;
    // Aborting finishes each running request with a failure.
    const QSet<QNetworkReply*> running = _running;
    // Walks a copy, because the finished handler removes its reply from _running during the abort.
    for (QNetworkReply* reply : running) reply->abort();
    _running.clear();
    // Deferred deletion lets close() be called from within a handler of one of this manager's
    // replies.
    _network->deleteLater();
    _network = nullptr;
}

// `read` turns the parsed answer into T and may throw to fail the call. It runs on a worker
// thread, so it must not touch this object or other state of the calling thread.
template <class T>
QFuture<T> MirrorApi::_get(const QString& path, const Query& query, std::function<T(const MirrorJson&)> read) {
    // Has to come first: after close() _network is null.
    if (_closed)
        return failedNow<T>(
            std::make_exception_ptr(MirrorApiException(QStringLiteral("нет связи с сервером: клиент зеркала закрыт"))));

    QUrl url = _base;
    url.setPath(QLatin1Char('/') + path);
    if (!query.isEmpty()) {
        QUrlQuery items;
        items.setQueryItems(query);
        url.setQuery(items);
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    QNetworkReply* reply = _network->get(request);
    _running.insert(reply);

    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();

    // A child of the reply, so it goes away with it. It is started once and not restarted by
    // arriving data, so it limits the whole request rather than a pause in it.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty(timedOutProperty, true);
        reply->abort();
    });
    timer->start(_options.timeout);

    // Reading stops as soon as the body passes the limit, announced or not. The reply holds at
    // most one read buffer of the body that was not taken yet, so the network is read no faster
    // than the body is taken here: a server sending without end is stopped one buffer past the
    // limit, not by whatever arrived before the check ran.
    const qint64 limit = _options.answerBytes;
    auto body = std::make_shared<QByteArray>();
    reply->setReadBufferSize(readBufferBytes);
    const auto tooLarge = [reply] {
        reply->setProperty(tooLargeProperty, true);
        reply->abort();
    };
    connect(reply, &QNetworkReply::downloadProgress, reply, [tooLarge, limit](qint64, qint64 total) {
        // An unannounced length arrives as -1 and passes here; the count of bytes taken catches
        // that case.
        if (total > limit) tooLarge();
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body, limit, tooLarge] {
        if (reply->property(tooLargeProperty).toBool()) return;
        // Asks for one byte beyond the limit, which is enough to tell a full body from an
        // oversized one: with a limit of 100 and 100 bytes taken it reads at most 1 more, and 101
        // trips the check.
        body->append(reply->read(limit + 1 - body->size()));
        if (body->size() > limit) tooLarge();
    });

    // The reply's handler may run after this object is gone, so it reaches the object only through
    // this guarded pointer.
    QPointer<MirrorApi> self(this);
    connect(
        reply, &QNetworkReply::finished, reply,
        [self, reply, timer, promise, path, limit, body, read = std::move(read)]() mutable {
            timer->stop();
            if (self) self->_running.remove(reply);
            reply->deleteLater();
            try {
                // The order of the checks picks the message. An abort also leaves a network error,
                // and perhaps a good status already received, so its reason is tested first. The
                // HTTP status precedes error() because Qt reports 4xx and 5xx as errors too; it is
                // invalid when no response came.
                if (reply->property(tooLargeProperty).toBool())
                    throw MirrorApiException(QStringLiteral("ответ сервера больше ") + sizeText(limit));
                if (reply->property(timedOutProperty).toBool())
                    throw MirrorApiException(QStringLiteral("сервер не ответил за 20 с"));
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
                    throw MirrorApiException(QStringLiteral("сервер ответил %1 на /%2").arg(status.toInt()).arg(path));
                if (reply->error() != QNetworkReply::NoError)
                    throw MirrorApiException(QStringLiteral("нет связи с сервером: ") + reply->errorString());
                // Takes what is still buffered after the last readyRead, under the same limit.
                body->append(reply->read(limit + 1 - body->size()));
                if (body->size() > limit)
                    throw MirrorApiException(QStringLiteral("ответ сервера больше ") + sizeText(limit));
            } catch (...) {
                promise->setException(std::current_exception());
                promise->finish();
                return;
            }
            // Decoding a large answer takes a while: it runs on a worker, and the result is handed
            // over on this thread (a client closed meanwhile leaves the call cancelled).
            using Outcome = std::variant<std::exception_ptr, std::conditional_t<std::is_void_v<T>, std::monostate, T>>;
            // Exceptions travel back as a value of the variant, so the worker's own future doesn't
            // fail and result() below can be read without a catch.
            QFuture<Outcome> decoded = QtConcurrent::run([body = std::move(*body), read]() -> Outcome {
                try {
                    QString error;
                    const std::optional<MirrorJson> answer =
                        MirrorJson::parse(body, &error, mirrorlimits::answerValues);
                    if (!answer && error.startsWith(MirrorJson::tooManyValuesText()))
                        throw MirrorApiException(
                            QStringLiteral("ответ не похож на API зеркала (слишком много значений)"));
                    if (!answer) throw notJson();
                    if constexpr (std::is_void_v<T>) {
                        read(*answer);
                        return std::monostate();
                    } else {
                        return read(*answer);
                    }
                } catch (...) {
                    return std::current_exception();
                }
            });
            if (!self) return;
            whenFinished(decoded, self, [promise](const QFuture<Outcome>& finished) {
                Outcome outcome = finished.result();
                // For a void T the second alternative is an empty marker, so nothing is added and
                // the promise is just finished.
                if (auto* error = std::get_if<std::exception_ptr>(&outcome)) {
                    promise->setException(*error);
                } else if constexpr (!std::is_void_v<T>) {
                    promise->addResult(std::move(std::get<1>(outcome)));
                }
                promise->finish();
            });
        });
    return future;
}

QFuture<QList<MirrorNode>> MirrorApi::nodes() {
    return _get<QList<MirrorNode>>(QStringLiteral("api/nodes"), {}, readNodeList);
}

QFuture<std::optional<MirrorNode>> MirrorApi::node(quint32 nodeNum) {
    // Eight lowercase hex digits, padded with zeros: 0xabc becomes "!00000abc".
    const QString id = QStringLiteral("!%1").arg(nodeNum, 8, 16, QLatin1Char('0'));
    // An answer that doesn't parse as a node gives a successful future holding nullopt; a status
    // outside 200 to 299 fails the call.
    return _get<std::optional<MirrorNode>>(QStringLiteral("api/nodes/") + id, {},
                                           [](const MirrorJson& answer) { return MirrorNode::tryParse(answer); });
}

QFuture<QList<MirrorMessage>> MirrorApi::chatHistory(qint64 beforeId) {
    const Query query{{QStringLiteral("before_id"), QString::number(beforeId)},
                      {QStringLiteral("limit"), QString::number(historyPageSize)}};
    return _get<QList<MirrorMessage>>(QStringLiteral("api/chat/history"), query, [](const MirrorJson& answer) {
        QList<MirrorMessage> messages;
        for (const MirrorJson& element : answer.toArray()) {
            // Holds whatever the server returns, since the limit in the query is only a request.
            if (messages.size() >= mirrorlimits::messagesPerAnswer) break;
            if (std::optional<MirrorMessage> message = MirrorMessage::tryParse(element))
                messages.append(std::move(*message));
        }
        return messages;
    });
}

QFuture<std::optional<JammerZones>> MirrorApi::jammerZones() {
    return _get<std::optional<JammerZones>>(QStringLiteral("api/jammer-zones"), {}, [](const MirrorJson& answer) {
        return JammerZones::fromJson(answer.toQJson());
    });
}

QFuture<int> MirrorApi::probe() {
    return _get<int>(QStringLiteral("api/nodes"), {}, [](const MirrorJson& answer) {
        // Checks the shape before counting, so a JSON answer from some other service fails instead
        // of passing as zero nodes. An empty list is accepted and gives 0; the count is of parsed
        // nodes and stops at mirrorlimits::nodes.
        if (!answer.isObject() || !answer.member(QStringLiteral("nodes")).isArray())
            throw MirrorApiException(QStringLiteral("ответ не похож на API зеркала (нет списка нод)"));
        return int(readNodeList(answer).size());
    });
}
