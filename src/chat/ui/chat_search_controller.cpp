/*
 * Searches the messages of one chat and offers the hits as list rows. A change of the chat id or
 * of the trimmed query leads to `_run`, which clears the rows, raises `_generation` and asks the
 * search port; the answer is used only if that number is still current. `_hits` and `_subtitles`
 * are filled and emptied together, so one row number fits both. Searching, opening, node lookup
 * and the clock go through `Ports`, given to the constructor or taken from the chat context.
 */
#include "chat/ui/chat_search_controller.h"

#include "app/provider_container.h"
#include "chat/chat_days.h"
#include "chat/chat_providers.h"
#include "chat/ui/chat_context.h"
#include "core/async/future_outcome.h"
#include "core/proto/node_id.h"

#include <QPointer>

namespace {

// The lambdas hold plain pointers, so the context and its providers must outlive these ports.
// `now` is left for `contextSet` to fill.
ChatSearchController::Ports contextPorts(ChatContext* environment) {
    ChatSearchController::Ports ports;
    ChatProviders* chat = &environment->container().chatProviders();
    ports.search = [chat](const QString& chatId, const QString& query) { return chat->searchFeed(chatId, query); };
    ports.open = [chat](const QString& chatId, const Message& message) { return chat->jumpToMessage(chatId, message); };
    ports.node = [environment](quint32 nodeNum) { return environment->node(nodeNum); };
    return ports;
}

}  // namespace

ChatSearchController::ChatSearchController(QObject* parent) : ChatSearchController(Ports(), parent) {}

ChatSearchController::ChatSearchController(Ports ports, QObject* parent)
    : QAbstractListModel(parent), ContextLink(nullptr), _ports(std::move(ports)) {
    // `_run` calls `now` without a check, so it must be set.
    if (!_ports.now) _ports.now = [] { return QDateTime::currentDateTime(); };
}

void ChatSearchController::contextSet() {
    Ports ports = contextPorts(context());
    // The clock is carried over first; the assignment below would otherwise leave `now` empty.
    ports.now = std::move(_ports.now);
    _ports = std::move(ports);
}

void ChatSearchController::setChatId(const QString& chatId) {
    if (chatId == _chatId) return;
    _chatId = chatId;
    emit chatIdChanged();
    _run();
}

void ChatSearchController::setQuery(const QString& query) {
    if (query == _query) return;
    // Compared before `_query` is overwritten. Going from "ab" to "ab " is announced as a new
    // query but keeps the hits, since only the trimmed text is searched.
    const bool sameSearch = query.trimmed() == _query.trimmed();
    _query = query;
    emit queryChanged();
    if (!sameSearch) _run();
}

QString ChatSearchController::message() const {
    switch (_state) {
        case TooShort:
            return QStringLiteral("Введите хотя бы 2 символа");
        case Empty:
            return QStringLiteral("Ничего не найдено");
        case Failed:
            return _error;
        default:
            return {};
    }
}

void ChatSearchController::_setState(State state) {
    if (state == _state) return;
    _state = state;
    emit stateChanged();
}

void ChatSearchController::_run() {
    // Raised even when no search follows: if "abc" is under way as 4 and the query is cut to "a",
    // the number becomes 5 and the late answer is dropped.
    const int generation = ++_generation;
    const QString trimmed = _query.trimmed();
    _setHits({}, {});
    // `size()` counts UTF-16 units, so a single emoji outside the basic plane already makes 2. A
    // missing chat id or search port gives the same state as a short query.
    if (trimmed.size() < 2 || !_ports.search || _chatId.isEmpty()) {
        _setState(TooShort);
        return;
    }
    _setState(Searching);
    onOutcome(_ports.search(_chatId, trimmed), this,
              [this, generation](std::optional<QList<Message>> hits, const std::exception_ptr& failure) {
                  if (_generation != generation) return;  // a newer query has started meanwhile
                  if (failure) {
                      _error = failureMessage(failure);
                      _setState(Failed);
                      emit stateChanged();
                      return;
                  }
                  // Has to be asked before the list is moved away. The state changes last, so the
                  // rows are in place when `Hits` is announced.
                  const bool none = hits->isEmpty();
                  _setHits(std::move(*hits), _ports.now());
                  _setState(none ? Empty : Hits);
              });
}

void ChatSearchController::_setHits(QList<Message> hits, QDateTime now) {
    if (!_hits.isEmpty()) {
        // The last row is inclusive: 3 hits are removed as 0 to 2. An empty list would give -1,
        // hence the checks before removing and inserting.
        beginRemoveRows({}, 0, int(_hits.size()) - 1);
        _hits.clear();
        _subtitles.clear();
        endRemoveRows();
    }
    if (hits.isEmpty()) return;
    // Built before `beginInsertRows`, so the node lookups run outside the model change.
    QStringList subtitles;
    subtitles.reserve(hits.size());
    for (const Message& hit : hits)
        subtitles.append(subtitleFor(hit, _ports.node ? _ports.node(quint32(hit.fromNum)) : std::nullopt, now));
    beginInsertRows({}, 0, int(hits.size()) - 1);
    _hits = std::move(hits);
    _subtitles = std::move(subtitles);
    endInsertRows();
}

QString ChatSearchController::subtitleFor(const Message& message, const std::optional<Node>& sender,
                                          const QDateTime& now) {
    QString author;
    if (message.isOutgoing)
        author = QStringLiteral("Вы");
    else if (sender && !sender->longName.isEmpty())
        author = sender->longName;
    else
        author = nodeIdString(quint64(message.fromNum));
    const QDateTime local = message.rxTime.toLocalTime();
    return author + QStringLiteral(" · ") + dayLabel(message.rxTime, now) + QStringLiteral(", ") +
           local.toString(QStringLiteral("HH:mm"));
}

// The list is flat: a row has no children.
int ChatSearchController::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_hits.size()); }

QVariant ChatSearchController::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _hits.size()) return {};
    const Message& hit = _hits.at(index.row());
    switch (role) {
        case BodyRole:
            return hit.body;
        case SubtitleRole:
            return _subtitles.at(index.row());
        case PacketIdRole:
            return hit.packetId;
        case MessageIdRole:
            return hit.id;
        default:
            return {};
    }
}

QHash<int, QByteArray> ChatSearchController::roleNames() const {
    return {{BodyRole, "body"}, {SubtitleRole, "subtitle"}, {PacketIdRole, "packetId"}, {MessageIdRole, "messageId"}};
}

void ChatSearchController::open(int row) {
    if (row < 0 || row >= _hits.size()) return;
    // A copy, so the message stays valid if the rows change while it is being opened.
    const Message hit = _hits.at(row);
    if (!_ports.open) {
        emit opened();
        return;
    }
    whenFinished(_ports.open(_chatId, hit), this, [this](const QFuture<void>&) { emit opened(); });
}
