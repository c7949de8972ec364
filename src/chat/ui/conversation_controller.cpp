/*
 * Runs one open conversation: which chat it is, where reading left off, the reply being written,
 * sending, loading older messages and the message menu. Its data and effects pass through optional
 * callbacks in `_ports`, and their futures come back through onOutcome. Setting a chat id resets
 * the per-chat state and starts a chain that reads the stored mark, then the unread count, then
 * may raise the feed limit, and last reports the chat as entered. Sending ends in `_send` or
 * `_sendToServices`, which report that a text was handed over, while a later failure shows up as a
 * toast. Callbacks may arrive after the chat changed or the object died, so they hold a QPointer
 * and, where it matters, the chat id they began with.
 */
#include "chat/ui/conversation_controller.h"

#include "chat/reactions.h"

#include "chat/chat_feed_model.h"
#include "chat/message_filter.h"
#include "chat/read_marker.h"
#include "chat/ui/chat_context.h"
#include "core/async/future_outcome.h"
#include "core/proto/node_id.h"
#include "mesh/direct_block.h"
#include "mesh/ping_guard.h"
#include "store/sql/error_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

// The channel a ping can go to instead of the current chat. It counts as available when it has an
// index; index 0 is valid, since presence is tested and not the value.
const QString kServicesKey = QStringLiteral("services");

}  // namespace

ConversationController::ConversationController(QObject* parent) : ConversationController(Ports(), parent) {}

// Swaps in the context's ports but carries over the delay set at construction. `_enter` calls
// delay without testing it, so it must not be left empty here.
void ConversationController::contextSet() {
    Ports ports = context()->conversationPorts();
    ports.delay = std::move(_ports.delay);
    _ports = std::move(ports);
    connect(context(), &ChatContext::directoryChanged, this, &ConversationController::viewChanged);
}

ConversationController::ConversationController(Ports ports, QObject* parent)
    : QObject(parent), ContextLink(nullptr), _ports(std::move(ports)) {
    // A caller's own delay is kept, so a test can control time. The default timer is bound to the
    // context object and does not fire once that object is gone.
    if (!_ports.delay)
        _ports.delay = [](std::chrono::milliseconds pause, QObject* context, std::function<void()> then) {
            QTimer::singleShot(pause, context, std::move(then));
        };
}

ConversationController::~ConversationController() {
    // Mirrors the openChat call of setChatId: an empty id was never opened, so nothing is closed
    // for it.
    if (_registered && _ports.closeChat) _ports.closeChat(_chatId);
    // A question still open ends as Cancel, so its promise is not left unfinished.
    if (_ask) _ask->promise->addResult(Cancel), _ask->promise->finish();
}

void ConversationController::setChatId(const QString& chatId) {
    if (chatId == _chatId) return;
    // Must run before `_chatId` is replaced, because the chat being closed is the old one.
    if (_registered && _ports.closeChat) _ports.closeChat(_chatId);
    _chatId = chatId;
    _target = ChatTarget::parse(chatId);
    _registered = !chatId.isEmpty();
    if (_registered && _ports.openChat) _ports.openChat(chatId);
    // Another chat: no reply, a fresh mirror state, entering anew. The show-filtered switch
    // and a load under way stay.
    _reply.reset();
    _mirrorExhausted = false;
    _raising = false;
    _entryMark.reset();
    _entered = false;
    // The signals follow the complete reset, so a handler that reads any property sees the new
    // chat's state and not a mix of both.
    emit chatIdChanged();
    emit viewChanged();
    emit replyChanged();
    emit enteredChanged();
    emit loadingChanged();
    if (_registered) _enter();
}

// Finds the read mark and makes the feed large enough for the unread messages before `_entered`
// turns true. Until then firstUnreadRow answers -1. Failed steps fall back to a default instead of
// stopping the chain.
void ConversationController::_enter() {
    const int generation = ++_generation;
    const QString chatId = _chatId;
    QPointer<ConversationController> self(this);
    // Both checks are needed. The generation rejects an old chain after leaving a chat and coming
    // back to it, where the id matches again; the id rejects it after a change to an empty chat,
    // which does not start a new generation.
    auto stillHere = [self, generation, chatId] {
        return self && self->_generation == generation && self->_chatId == chatId;
    };

    auto finish = [self, stillHere](std::optional<QDateTime> mark) {
        if (!stillHere()) return;
        self->_entryMark = mark;
        self->_entered = true;
        emit self->enteredChanged();
    };

    auto withCount = [self, stillHere, chatId, finish](std::optional<QDateTime> mark, qint64 unread) {
        if (!stillHere()) return;
        const int limit = self->_ports.feedLimit ? self->_ports.feedLimit(chatId) : 0;
        // The count is capped at 1048576 before narrowing, so a huge 64-bit value cannot overflow
        // the int.
        const int wanted = feedLimitForUnread(limit, int(std::min<qint64>(unread, 1 << 20)));
        if (wanted == limit || !self->_ports.setFeedLimit) {
            finish(mark);
            return;
        }
        // The outcome is not looked at: entering completes with the same mark even when the limit
        // could not be raised.
        onOutcome(self->_ports.setFeedLimit(chatId, wanted), self,
                  [finish, mark](const std::exception_ptr&) { finish(mark); });
    };

    auto withMark = [self, stillHere, chatId, withCount](std::optional<QDateTime> mark) {
        if (!stillHere()) return;
        // The count, or 0 when it has not come within the wait.
        auto decided = std::make_shared<bool>(false);
        // Timer and count race, and whichever sets `decided` first continues. If the count comes
        // after the wait, the chat has already been entered with 0 and the late value is dropped.
        // Without an unreadCount port the timer is the sole way forward.
        self->_ports.delay(unreadWait, self, [decided, withCount, mark] {
            if (std::exchange(*decided, true)) return;
            withCount(mark, 0);
        });
        if (!self->_ports.unreadCount) return;
        onOutcome(self->_ports.unreadCount(chatId), self,
                  [decided, withCount, mark](std::optional<qint64> count, const std::exception_ptr&) {
                      // The order of the tests matters: a failed count returns before `decided` is
                      // set, which leaves the timer free to finish the entry.
                      if (!count || std::exchange(*decided, true)) return;
                      withCount(mark, *count);
                  });
    };

    if (!_ports.storedMark) {
        withMark(std::nullopt);
        return;
    }
    onOutcome(_ports.storedMark(chatId), this,
              [withMark](std::optional<std::optional<QDateTime>> stored, const std::exception_ptr&) {
                  // The outer optional is empty when the read failed, the inner one when no mark
                  // is stored. Both lead to entering without a mark.
                  withMark(stored ? *stored : std::nullopt);
              });
}

QString ConversationController::authorName(quint32 nodeNum) const {
    if (_ports.node)
        if (std::optional<Node> row = _ports.node(nodeNum); row && !row->longName.isEmpty()) return row->longName;
    return nodeIdString(nodeNum);
}

QString ConversationController::title() const {
    if (_target.isDirect()) return authorName(*_target.peer);
    if (_ports.channel)
        if (std::optional<ChatChannel> entry = _ports.channel(_target.key)) return entry->name;
    return _target.key;
}

QString ConversationController::notice() const {
    if (_chatId.isEmpty()) return {};
    if (_target.isDirect()) {
        const std::optional<Node> row = _ports.node ? _ports.node(*_target.peer) : std::nullopt;
        // When nothing blocks writing, -1 stands in as a value that matches no case, so the switch
        // falls through to the empty notice.
        switch (directBlock(row).value_or(DirectBlock(-1))) {
            case DirectBlock::noKey:
                return QStringLiteral("Нет публичного ключа ноды — писать можно будет, когда придёт её NodeInfo.");
            case DirectBlock::unmessagable:
                return QStringLiteral("Нода не принимает личные сообщения.");
        }
        return {};
    }
    const std::optional<ChatChannel> entry = _ports.channel ? _ports.channel(_target.key) : std::nullopt;
    if (!entry || !entry->index) return QStringLiteral("Канал есть только в зеркале — писать в него нельзя.");
    return {};
}

bool ConversationController::keyMismatch() const {
    if (!_target.isDirect() || !_ports.node) return false;
    const std::optional<Node> row = _ports.node(*_target.peer);
    return row && row->newPublicKey.has_value();
}

QString ConversationController::replyAuthor() const {
    return _reply ? authorName(quint32(_reply->fromNum)) : QString();
}

void ConversationController::setReply(std::optional<Message> message) {
    // Decided before the move below overwrites the old reply. Choosing the same message again
    // still emits replyChanged but does not ask for focus, and neither does clearing the reply.
    const bool focus = message && (!_reply || _reply->packetId != message->packetId);
    _reply = std::move(message);
    emit replyChanged();
    if (focus) emit replyFocus();
}

// Fills just the fields a reply needs here: the packet id for sending, the sender for replyAuthor
// and the body. The rest of the message keeps its defaults.
void ConversationController::replyTo(qint64 packetId, qint64 fromNum, const QString& body) {
    Message message;
    message.packetId = packetId;
    message.fromNum = fromNum;
    message.body = body;
    setReply(message);
}

void ConversationController::setShowFiltered(bool show) {
    if (show == _showFiltered) return;
    _showFiltered = show;
    emit showFilteredChanged();
}

bool ConversationController::servicesAvailable() const {
    if (!_ports.channel) return false;
    const std::optional<ChatChannel> services = _ports.channel(kServicesKey);
    return services && services->index;
}

bool ConversationController::_primary() const {
    if (_target.isDirect() || !_ports.channel) return false;
    const std::optional<ChatChannel> entry = _ports.channel(_target.key);
    return entry && entry->primary;
}

int ConversationController::firstUnreadRow(QObject* feed) const {
    auto* model = qobject_cast<ChatFeedModel*>(feed);
    if (!model || !_entered) return -1;
    // Reactions are not messages of the list: the index is looked up among the others.
    QList<Message> messages;
    // Maps an index among the non-reactions back to its feed row. With rows message, reaction,
    // message, message it holds 0, 2, 3, so an unread index of 1 gives row 2.
    QList<int> rows;
    for (int row = 0; row < model->rows().size(); ++row)
        if (!isReaction(model->rows().at(row))) {
            messages.append(model->rows().at(row));
            rows.append(row);
        }
    const std::optional<qsizetype> index = firstUnreadIndex(messages, _entryMark);
    return index ? rows.at(*index) : -1;
}

// A feed filled to its limit may have more stored behind it: 100 rows at limit 100 gives true.
// With 40 rows the store is used up, and only a channel with an active, not yet exhausted mirror
// can give more.
bool ConversationController::canLoadMore(int rows) const {
    const int limit = _ports.feedLimit ? _ports.feedLimit(_chatId) : 0;
    if (rows >= limit) return true;
    const bool mirror = !_target.isDirect() && _ports.mirrorActive && _ports.mirrorActive();
    return mirror && !_mirrorExhausted;
}

// The future gives true when the part was handed to sending, not when it was delivered. Later
// parts skip the ping question and carry no reply, so a split text is attached to the replied
// message once.
QFuture<bool> ConversationController::sendPart(const QString& text, bool first) {
    if (!first) return _send(text, false, std::nullopt);
    if (!PingGuard::shouldAsk(text, _primary())) {
        // Taking the reply out also clears it, so the next text does not answer the same message
        // again.
        std::optional<Message> reply = std::exchange(_reply, std::nullopt);
        if (reply) emit replyChanged();
        return _send(text, false, reply);
    }
    if (_ask)  // one question at a time
        return QtFuture::makeReadyFuture(false);
    auto promise = std::make_shared<QPromise<PingChoice>>();
    promise->start();
    _ask = Ask{servicesAvailable(), promise};
    emit askingChanged();
    emit pingQuestion(_ask->servicesAvailable);

    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    QPointer<ConversationController> self(this);
    // The local `promise` keeps the question alive after answerPing drops `_ask`, so an answer
    // given while pingQuestion is still being emitted is received here too.
    onOutcome(promise->future(), this,
              [self, answer, text](std::optional<PingChoice> answered, const std::exception_ptr&) {
                  const PingChoice choice = answered.value_or(Cancel);
                  auto settle = [answer](bool value) {
                      answer->addResult(value);
                      answer->finish();
                  };
                  // Cancelling gives false and leaves the reply in place, because it is taken out
                  // only when the text is really sent.
                  if (!self || choice == Cancel) {
                      settle(false);
                      return;
                  }
                  QFuture<bool> sent;
                  if (choice == Services) {
                      sent = self->_sendToServices(text);
                  } else {
                      std::optional<Message> reply = std::exchange(self->_reply, std::nullopt);
                      emit self->replyChanged();
                      sent = self->_send(text, false, reply);
                  }
                  onOutcome(sent, self, [settle](std::optional<bool> handed, const std::exception_ptr&) {
                      settle(handed.value_or(false));
                  });
              });
    return answer->future();
}

void ConversationController::answerPing(int choice) {
    if (!_ask) return;
    Ask ask = std::move(*_ask);
    // Cleared before the promise is finished, so whatever runs on the answer already finds no
    // question open and may ask a new one.
    _ask.reset();
    emit askingChanged();
    // Services counts only if it was offered when the question was asked. That choice without the
    // offer, or an unknown number, becomes Cancel.
    const PingChoice value = choice == Services && ask.servicesAvailable ? Services : choice == Send ? Send : Cancel;
    ask.promise->addResult(value);
    ask.promise->finish();
}

QFuture<bool> ConversationController::_sendToServices(const QString& text) {
    // Looked up again, since the channel may have changed between the question and the answer.
    const std::optional<ChatChannel> services = _ports.channel ? _ports.channel(kServicesKey) : std::nullopt;
    if (!services || !services->index || !_ports.sendToChannel) return QtFuture::makeReadyFuture(false);
    // The reply belongs to the current chat, so it is dropped and the text goes to the other
    // channel without one.
    setReply(std::nullopt);
    QPointer<ConversationController> self(this);
    try {
        onOutcome(_ports.sendToChannel(quint32(*services->index), services->key, text, false, std::nullopt), this,
                  [self](const std::exception_ptr& failure) {
                      if (failure && self) self->_error(errorText(failure));
                  });
    } catch (...) {
        _error(errorText(std::current_exception()));
        return QtFuture::makeReadyFuture(false);
    }
    // Encoding keeps the key a single path segment: "a/b" becomes "/chat/a%2Fb".
    const QString address = QStringLiteral("/chat/") + QString::fromLatin1(QUrl::toPercentEncoding(services->key));
    emit navigateRequested(address);
    return QtFuture::makeReadyFuture(true);
}

// Gives false when there is no way to send or the call throws at once; only the throw shows a
// toast. Once started it gives true immediately, and a failure that comes later is shown as a
// toast without changing that result.
QFuture<bool> ConversationController::_send(const QString& text, bool emoji, std::optional<Message> replyTo) {
    const std::optional<qint64> replyId = replyTo ? std::optional<qint64>(replyTo->packetId) : std::nullopt;
    QFuture<void> started;
    try {
        if (_target.isDirect()) {
            if (!_ports.sendDirect) return QtFuture::makeReadyFuture(false);
            started = _ports.sendDirect(*_target.peer, text, emoji, replyId);
        } else {
            const std::optional<ChatChannel> entry = _ports.channel ? _ports.channel(_target.key) : std::nullopt;
            if (!entry || !entry->index || !_ports.sendToChannel) return QtFuture::makeReadyFuture(false);
            started = _ports.sendToChannel(quint32(*entry->index), entry->key, text, emoji, replyId);
        }
    } catch (...) {
        _error(errorText(std::current_exception()));
        return QtFuture::makeReadyFuture(false);
    }
    QPointer<ConversationController> self(this);
    onOutcome(started, this, [self](const std::exception_ptr& failure) {
        if (failure && self) self->_error(errorText(failure));
    });
    return QtFuture::makeReadyFuture(true);
}

void ConversationController::_error(const QString& text) { emit toast(QStringLiteral("Не отправлено: ") + text, 2); }

void ConversationController::reactTo(const Message& message, const QString& emoji) {
    if (_ports.rememberReaction) _ports.rememberReaction(emoji);
    // _send shows its own failure.
    ignoreOutcome(_send(emoji, true, message));
}

// Grows the history in two stages. While the feed is full, the limit rises by 100, for example
// from 100 to 200. When fewer rows than the limit are there, the local store has no more, and a
// channel asks the mirror for a page.
void ConversationController::loadMore(int rows) {
    if (_loading || _raising || _chatId.isEmpty()) return;
    const int limit = _ports.feedLimit ? _ports.feedLimit(_chatId) : 0;
    if (rows >= limit) {
        if (!_ports.setFeedLimit) return;
        // One page at a time: until the feed has the larger page, calls (the list asks on every
        // scroll step near its end) would take the old row count for the end of the history.
        _raising = true;
        QPointer<ConversationController> self(this);
        // The flag is released on failure too, otherwise no further page could be asked for in
        // this chat.
        onOutcome(_ports.setFeedLimit(_chatId, limit + 100), this, [self](const std::exception_ptr&) {
            if (self) self->_raising = false;
        });
        return;
    }
    if (!_ports.fetchMirrorPage || _mirrorExhausted || _target.isDirect()) return;
    _loading = true;
    emit loadingChanged();
    QPointer<ConversationController> self(this);
    const QString chatId = _chatId;
    onOutcome(_ports.fetchMirrorPage(), this,
              [self, chatId](std::optional<int> fetched, const std::exception_ptr& failure) {
                  if (!self) return;
                  if (failure) {
                      emit self->toast(QStringLiteral("История не загружена: ") + errorText(failure), 2);
                  } else if (fetched == 0) {
                      // An empty page means the mirror has ended. The flag belongs to the chat on
                      // screen, so it is not set if the user has moved on meanwhile.
                      if (self->_chatId == chatId) self->_mirrorExhausted = true;
                  } else if (self->_ports.setFeedLimit && self->_ports.feedLimit) {
                      // The fetched messages need room in the feed, so the limit is raised for the
                      // chat where the load began, even if another is open now.
                      self->_ports.setFeedLimit(chatId, self->_ports.feedLimit(chatId) + 100);
                  }
                  self->_loading = false;
                  emit self->loadingChanged();
              });
}

void ConversationController::seen(const QDateTime& candidate) {
    if (_chatId.isEmpty() || !candidate.isValid() || !_ports.storedMark || !_ports.saveMark) return;
    QPointer<ConversationController> self(this);
    const QString chatId = _chatId;
    onOutcome(_ports.storedMark(chatId), this,
              [self, chatId, candidate](std::optional<std::optional<QDateTime>> read, const std::exception_ptr&) {
                  // A failed read saves nothing, because without the stored mark it is unknown
                  // whether the candidate would move it forward.
                  if (!self || !read) return;
                  const std::optional<QDateTime> stored = *read;
                  const std::optional<QDateTime> next = advanceMark(stored, candidate);
                  if (!next || next == stored) return;
                  self->_ports.saveMark(chatId, *next);
              });
}

// The argument is the present state, not the wanted one: true takes the chat off the stored list,
// false puts it on. Removing first keeps the chat from being listed twice.
void ConversationController::toggleFilterHere(bool filterOffHere) {
    if (_chatId.isEmpty() || !_ports.filterOffChats || !_ports.saveFilterOffChats) return;
    QPointer<ConversationController> self(this);
    const QString chatId = _chatId;
    // A read that failed or was interrupted writes nothing: the other chats' choices stay.
    onOutcome(_ports.filterOffChats(), this,
              [self, chatId, filterOffHere](std::optional<QStringList> stored, const std::exception_ptr&) {
                  if (!self || !stored) return;
                  QStringList chats = *stored;
                  chats.removeAll(chatId);
                  if (!filterOffHere) chats.append(chatId);
                  self->_ports.saveFilterOffChats(chats);
              });
}

void ConversationController::openMenu(QObject* feed, int feedRow) {
    const auto* model = qobject_cast<ChatFeedModel*>(feed);
    if (!model || feedRow < 0 || feedRow >= model->rowCount()) return;
    openMenuFor(model->rows().at(feedRow));
}

void ConversationController::openMenuFor(const Message& message) {
    MenuInput input;
    input.message = message;
    input.canReply = canWrite();
    // Stays false in a chat that cannot be written to, whatever state the radio is in.
    input.radioReady = input.canReply && _ports.radioReady && _ports.radioReady();
    input.recentReactions = _ports.recentReactions ? _ports.recentReactions() : QStringList();
    _menu.open(input);
}

void ConversationController::chooseMenuEntry(int entry, const QString& emoji) {
    if (entry < 0 || entry >= _menu.entries().size()) return;
    // Entry and message are copied, so they stay as chosen even if a handler of the signals below
    // opens the menu for another message.
    const MenuEntry chosen = _menu.entries().at(entry);
    const Message message = _menu.message();
    switch (chosen.kind) {
        case MenuEntryKind::reactions:
            if (!emoji.isEmpty()) reactTo(message, emoji);
            break;
        case MenuEntryKind::reply:
            setReply(message);
            break;
        case MenuEntryKind::copyText:
        case MenuEntryKind::identifier:
            if (_ports.copy) _ports.copy(chosen.value);
            emit toast(QStringLiteral("Скопировано"), 1);
            break;
        case MenuEntryKind::retry:
            if (_ports.retry) {
                QPointer<ConversationController> self(this);
                onOutcome(_ports.retry(message), this, [self](const std::exception_ptr& failure) {
                    if (failure && self) self->_error(errorText(failure));
                });
            }
            break;
        case MenuEntryKind::divider:
            break;
    }
}
