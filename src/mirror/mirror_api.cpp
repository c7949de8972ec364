#include "mirror/mirror_api.h"

#include "mirror/mirror_api_exception.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>
#include <QUrlQuery>

namespace {

const char* const timedOutProperty = "tarvoltTimedOut";

MirrorApiException notJson() { return MirrorApiException(QStringLiteral("ответ не похож на API зеркала (не JSON)")); }

template <class T>
QFuture<T> failedNow(const std::exception_ptr& error) {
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
    _closed = true;
    // Aborting finishes each running request with a failure.
    const QSet<QNetworkReply*> running = _running;
    for (QNetworkReply* reply : running) reply->abort();
    _running.clear();
    _network->deleteLater();
    _network = nullptr;
}

template <class T>
QFuture<T> MirrorApi::_get(const QString& path, const Query& query, std::function<T(const MirrorJson&)> read) {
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

    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty(timedOutProperty, true);
        reply->abort();
    });
    timer->start(_options.timeout);

    QPointer<MirrorApi> self(this);
    connect(reply, &QNetworkReply::finished, reply, [self, reply, timer, promise, path, read = std::move(read)] {
        timer->stop();
        if (self) self->_running.remove(reply);
        reply->deleteLater();
        try {
            if (reply->property(timedOutProperty).toBool())
                throw MirrorApiException(QStringLiteral("сервер не ответил за 20 с"));
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
                throw MirrorApiException(QStringLiteral("сервер ответил %1 на /%2").arg(status.toInt()).arg(path));
            if (reply->error() != QNetworkReply::NoError)
                throw MirrorApiException(QStringLiteral("нет связи с сервером: ") + reply->errorString());
            const std::optional<MirrorJson> answer = MirrorJson::parse(reply->readAll());
            if (!answer) throw notJson();
            if constexpr (std::is_void_v<T>) {
                read(*answer);
            } else {
                promise->addResult(read(*answer));
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

QFuture<QList<MirrorNode>> MirrorApi::nodes() {
    return _get<QList<MirrorNode>>(QStringLiteral("api/nodes"), {}, readNodeList);
}

QFuture<std::optional<MirrorNode>> MirrorApi::node(quint32 nodeNum) {
    const QString id = QStringLiteral("!%1").arg(nodeNum, 8, 16, QLatin1Char('0'));
    return _get<std::optional<MirrorNode>>(QStringLiteral("api/nodes/") + id, {},
                                           [](const MirrorJson& answer) { return MirrorNode::tryParse(answer); });
}

QFuture<QList<MirrorMessage>> MirrorApi::chatHistory(qint64 beforeId) {
    const Query query{{QStringLiteral("before_id"), QString::number(beforeId)},
                      {QStringLiteral("limit"), QString::number(historyPageSize)}};
    return _get<QList<MirrorMessage>>(QStringLiteral("api/chat/history"), query, [](const MirrorJson& answer) {
        QList<MirrorMessage> messages;
        for (const MirrorJson& element : answer.toArray()) {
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
        if (!answer.isObject() || !answer.member(QStringLiteral("nodes")).isArray())
            throw MirrorApiException(QStringLiteral("ответ не похож на API зеркала (нет списка нод)"));
        return int(readNodeList(answer).size());
    });
}
