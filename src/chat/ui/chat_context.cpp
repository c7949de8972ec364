/*
 * Joins the chat controllers to the program's services. Two methods each fill a struct of
 * functions (ports) that a controller calls without knowing the container; nearly all of them look
 * their service up when called, not when the struct is made, so building ports starts no work.
 * Results that come later are handed back as futures. Node lookups go to the container's stored
 * rows, so no copy is kept here, and changes of those rows or of the channel list leave as one
 * directoryChanged signal.
 */
#include "chat/ui/chat_context.h"

#include "app/provider_container.h"
#include "chat/chat_channels_model.h"
#include "chat/chat_feed_model.h"
#include "chat/chat_providers.h"
#include "chat/chat_target.h"
#include "chat/read_marker.h"
#include "chat/unread_counts.h"
#include "core/async/future_outcome.h"
#include "images/image_uploads.h"
#include "mesh/message_sender.h"
#include "mirror/mirror_api.h"
#include "mirror/mirror_ingest.h"
#include "mirror/mirror_providers.h"
#include "notify/open_chats.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/live_sources.h"
#include "store/stored_nodes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPromise>

// An empty Setup leaves each choice at its default: no delay function, the configured image hosts
// and the container's upload service.
ChatContext::ChatContext(ProviderContainer& providers, QObject* parent) : ChatContext(providers, Setup(), parent) {}

ChatContext::ChatContext(ProviderContainer& providers, Setup setup, QObject* parent)
    : QObject(parent), _providers(providers), _setup(std::move(setup)) {
    StoredNodes& stored = providers.liveSources().storedNodes();
    connect(&stored, &StoredNodes::rowsChanged, this, &ChatContext::directoryChanged);
    ChatChannelsModel* channels = providers.chatProviders().channels();
    // These two signals share one signature, so one loop can hold both; dataChanged takes other
    // arguments and is connected on its own below.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(channels, signal, this, &ChatContext::directoryChanged);
    connect(channels, &QAbstractItemModel::dataChanged, this, &ChatContext::directoryChanged);
    connect(channels, &ChatChannelsModel::readyChanged, this, &ChatContext::directoryChanged);
}

ChatContext::~ChatContext() = default;

void ChatContext::askNodes() const { _providers.liveSources().askStoredNodes(); }

// Asks for the reading but does not wait for it: the rows returned may still lack nodes, and
// directoryChanged tells when to look again.
const QHash<quint32, Node>& ChatContext::nodes() const {
    askNodes();
    return nodesReadSoFar();
}

const QHash<quint32, Node>& ChatContext::nodesReadSoFar() const {
    return _providers.liveSources().storedNodes().byNum();
}

std::optional<Node> ChatContext::node(quint32 nodeNum) const {
    askNodes();
    return _providers.liveSources().storedNodes().node(nodeNum);
}

// These ports hold the container's address and copies of the Setup functions, not this object, so
// the container must outlive them but the context need not.
ComposerController::Ports ChatContext::composerPorts() const {
    ComposerController::Ports ports;
    ProviderContainer* providers = &_providers;
    ports.draft = [providers](const QString& chatId) { return providers->chatProviders().draft(chatId); };
    ports.setDraft = [providers](const QString& chatId, const QString& text) {
        providers->chatProviders().setDraft(chatId, text);
    };
    ports.writeLevel = [providers](int level) { providers->appSettings().setChatGlyphZipLevel(level); };
    ports.canSendNow = [providers] { return providers->canSendProvider(); };
    ports.delay = _setup.delay;
    // An upload function from the Setup wins over the image service. With neither, the port stays
    // empty, so a caller has to test it before calling.
    if (_setup.upload) {
        ports.upload = _setup.upload;
    } else if (providers->imageUploadsProvider()) {
        ports.upload = [providers](const QString& path) -> QFuture<QString> {
            ImageUploads* uploads = providers->imageUploadsProvider();
            // The service was there when the ports were made but is looked up again at each
            // upload; if it is gone by then, the caller gets a failed future instead of a null
            // dereference.
            if (!uploads) return failedFuture<QString>(std::runtime_error("Сервис картинок недоступен"));
            return uploads->uploadFile(path).then([](const UploadedImage& image) { return image.url(); });
        };
    }
    return ports;
}

ConversationController::Ports ChatContext::conversationPorts() const {
    ConversationController::Ports ports;
    ProviderContainer* providers = &_providers;
    // Only the node port uses the context itself, so unlike the composer's ports this set must not
    // be called after the context is destroyed.
    const ChatContext* environment = this;
    ChatProviders* chat = &providers->chatProviders();
    // Read once the settings have been read: a mark is never taken for absent before then.
    ports.storedMark = [providers](const QString& chatId) {
        AppSettings* settings = &providers->appSettings();
        // The settings object is also the continuation's context: if it is destroyed first, the
        // continuation does not run, so the captured pointer is not used after its end. The chat
        // id is captured by value because the caller's reference may be gone by then.
        return settings->loaded().then(settings, [settings, chatId] { return storedReadMark(*settings, chatId); });
    };
    ports.saveMark = [providers](const QString& chatId, const QDateTime& mark) {
        return saveReadMark(providers->appSettings(), chatId, mark);
    };
    ports.unreadCount = [chat](const QString& chatId) -> QFuture<qint64> {
        UnreadCounts& counts = chat->unreadCounts();
        // A count already known is answered at once; otherwise the future stays open until
        // countChanged names this chat and a value is known.
        if (std::optional<qint64> known = counts.count(chatId)) return QtFuture::makeReadyFuture(*known);
        auto promise = std::make_shared<QPromise<qint64>>();
        promise->start();
        // The handle is shared because the slot has to disconnect itself, yet the connection
        // exists only after connect returns.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&counts, &UnreadCounts::countChanged, &counts,
                                       [&counts, chatId, promise, connection](const QString& changed) {
                                           if (changed != chatId) return;
                                           if (std::optional<qint64> value = counts.known(chatId)) {
                                               // Disconnecting at the first value keeps a later
                                               // change from finishing the same promise twice.
                                               QObject::disconnect(*connection);
                                               promise->addResult(*value);
                                               promise->finish();
                                           }
                                       });
        return promise->future();
    };
    ports.feedLimit = [chat](const QString& chatId) { return chat->feed(chatId)->limit(); };
    ports.setFeedLimit = [chat](const QString& chatId, int limit) -> QFuture<void> {
        ChatFeedModel* feed = chat->feed(chatId);
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(feed, &ChatFeedModel::delivered, feed, [promise, connection] {
            QObject::disconnect(*connection);
            promise->finish();
        });
        // The slot is connected before the limit is set, so a delivery made inside setLimit is not
        // missed.
        feed->setLimit(limit);
        // If the feed holds another limit than asked, say 200 after a request for 300, the future
        // finishes now instead of waiting for a delivery.
        if (feed->limit() != limit || !connection) {
            QObject::disconnect(*connection);
            promise->finish();
        }
        return promise->future();
    };
    ports.channel = [chat](const QString& key) -> std::optional<ChatChannel> {
        ChatChannelsModel* channels = chat->channels();
        // A linear search by key; the entry found is returned as a copy, so later changes of the
        // model do not reach it.
        for (const ChatChannel& entry : channels->rows())
            if (entry.key == key) return entry;
        return std::nullopt;
    };
    ports.node = [environment](quint32 nodeNum) { return environment->node(nodeNum); };
    ports.sendToChannel = [providers](quint32 index, const QString& key, const QString& text, bool emoji,
                                      std::optional<qint64> replyId) {
        return providers->messageSenderProvider()->sendToChannel(index, key, text, emoji, replyId);
    };
    ports.sendDirect = [providers](quint32 peer, const QString& text, bool emoji, std::optional<qint64> replyId) {
        return providers->messageSenderProvider()->sendDirect(peer, text, emoji, replyId);
    };
    ports.filterOffChats = [providers] {
        // Waits for the settings like storedMark, so the list is not read before they are loaded.
        AppSettings* settings = &providers->appSettings();
        return settings->loaded().then(settings, [settings] { return settings->messagesFilterOffChats(); });
    };
    ports.saveFilterOffChats = [providers](const QStringList& chatIds) {
        return providers->appSettings().saveMessagesFilterOffChats(chatIds);
    };
    ports.openChat = [providers](const QString& chatId) { providers->openChatsProvider().open(chatId); };
    ports.closeChat = [providers](const QString& chatId) { providers->openChatsProvider().close(chatId); };
    // AppSettings reports a write that fails.
    ports.rememberReaction = [chat](const QString& emoji) { ignoreOutcome(chat->settings()->rememberReaction(emoji)); };
    ports.mirrorActive = [providers] { return providers->mirrorActiveProvider(); };
    // The same source as the composer's canSendNow, so both controllers agree on whether sending
    // is possible.
    ports.radioReady = [providers] { return providers->canSendProvider(); };
    ports.recentReactions = [chat] { return chat->settings()->recentReactions(); };
    ports.copy = [](const QString& text) {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
    };
    ports.retry = [providers](const Message& message) {
        const auto sender = providers->messageSenderProvider();
        // Without a sender the retry does nothing and returns a ready future.
        return sender ? sender->retry(message) : readyFuture();
    };
    ports.fetchMirrorPage = [providers]() -> QFuture<int> {
        std::shared_ptr<MirrorApi> api = providers->mirrorProvider().mirrorApi();
        if (!api) return failedFuture<int>(std::runtime_error("зеркало не настроено"));
        AppDatabase* db = &providers->databaseProvider();
        return db->oldestMirrorId()
            .then(providers,
                  [api](std::optional<qint64> oldest) {
                      // The oldest stored mirror id is where the older page starts. With none
                      // stored the mirror is not asked, and the empty page becomes 0 below.
                      if (!oldest) return QtFuture::makeReadyFuture(QList<MirrorMessage>());
                      return api->chatHistory(*oldest);
                  })
            .unwrap()
            .then(providers,
                  [db](const QList<MirrorMessage>& page) -> QFuture<int> {
                      if (page.isEmpty()) return QtFuture::makeReadyFuture(0);
                      auto ingest = std::make_shared<MirrorIngest>(*db);
                      // The answer is the number of messages the page held, not how many were new
                      // to the database: a page of 50 gives 50 even if some were already stored.
                      const int count = int(page.size());
                      // Capturing the ingest keeps it alive until its write has ended.
                      return ingest->messages(page).then([ingest, count] { return count; });
                  })
            .unwrap();
    };
    return ports;
}
