#pragma once

#include "mirror/mirror_json.h"
#include "mirror/mirror_message.h"
#include "mirror/mirror_node.h"
#include "nodes/jammer_zones.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The REST client of the mirror service at one base address (see normalizeMirrorUrl). Each call
// is one HTTP GET under the base address, limited in time; certificates of https addresses are
// verified. Every failure to get a usable answer fails the call with a MirrorApiException:
//   "сервер не ответил за 20 с"                     no answer in time
//   "нет связи с сервером: " + the client's text     no answer for another reason
//   "сервер ответил " + status + " на /" + path      a status outside 200–299
//   "ответ не похож на API зеркала (не JSON)"        a body that is not UTF-8 JSON
//   "ответ сервера больше 16 МБ"                     a body above the answer limit
// A record holding a value of the wrong kind fails the call with MirrorFormatError instead.
// Calls run on the thread of the object; answers are decoded on a worker thread and the results
// come back as futures, finished on the thread of the object.
class MirrorApi : public QObject {
    Q_OBJECT

public:
    struct Options {
        // How long one request may take.
        std::chrono::milliseconds timeout{20000};
        // The largest answer read. The largest real answer is the node list of a big mesh: some
        // 600 bytes of JSON a node, 10 000 nodes in 6 MB; the limit leaves room for more than
        // twice that, and reading stops as soon as a body passes it.
        qint64 answerBytes = 16 * 1024 * 1024;
    };

    explicit MirrorApi(QUrl base, QObject* parent = nullptr);
    MirrorApi(QUrl base, Options options, QObject* parent = nullptr);
    // Closes the HTTP client.
    ~MirrorApi() override;

    const QUrl& base() const { return _base; }

    // GET "api/nodes": the records of the array "nodes" of the answer (elements that give no
    // record skipped); an empty list for any other answer.
    [[nodiscard]] QFuture<QList<MirrorNode>> nodes();
    // GET "api/nodes/!xxxxxxxx": the answer as one node, or none.
    [[nodiscard]] QFuture<std::optional<MirrorNode>> node(quint32 nodeNum);
    // GET "api/chat/history?before_id=<id>&limit=200": the messages of the answer when it is an
    // array (elements that give no record skipped); an empty list otherwise.
    [[nodiscard]] QFuture<QList<MirrorMessage>> chatHistory(qint64 beforeId);
    // GET "api/jammer-zones": the zones, or none when the answer is no zones document.
    [[nodiscard]] QFuture<std::optional<JammerZones>> jammerZones();
    // The check before the mirror is switched on: the number of nodes of "api/nodes". Only an
    // object with an array "nodes" counts as the mirror's answer; anything else fails with
    // "ответ не похож на API зеркала (нет списка нод)". Read as the node list reads it, any JSON
    // server (a web site's own API) would pass the check as a mirror without nodes.
    [[nodiscard]] QFuture<int> probe();

    // Closes the HTTP client: requests still running fail, later calls fail at once.
    void close();
    bool isClosed() const { return _closed; }

    // The history page size of chatHistory.
    static constexpr int historyPageSize = 200;

private:
    using Query = QList<QPair<QString, QString>>;
    template <class T>
    [[nodiscard]] QFuture<T> _get(const QString& path, const Query& query, std::function<T(const MirrorJson&)> read);

    QUrl _base;
    Options _options;
    QNetworkAccessManager* _network = nullptr;
    QSet<QNetworkReply*> _running;
    bool _closed = false;
};
