/*
 * Wires a fake radio server, the application's providers and a window of chat pages into one
 * running setup, then moves between pages on a test's behalf. start() must succeed before any call
 * that reaches the window or the providers, since those objects are made there. Screens only
 * record where they want to go; follow() turns the last record into page changes, partly through
 * go(), and both rely on chatAt() to recognise addresses. _depth counts the stacked pages, the
 * list being the first. QML warnings collect in a process-wide list that each new rig empties, so
 * rigs are meant to live one at a time.
 */
#include "chat_screen_rig.h"

#include "app/provider_container.h"
#include "chat/ui/chat_context.h"
#include "chat/ui/chat_ui.h"
#include "core/radio/radio_session.h"
#include "store/app_database.h"
#include "support/memory_secret_store.h"
#include "support/program_run.h"
#include "support/quick_items.h"

#include <QMutex>
#include <QQuickItem>
#include <QStringList>
#include <QUrl>

void qml_register_types_TarvoltMesh_Chat();

namespace {

const QString chatModule = QStringLiteral("TarvoltMesh.Chat");
const QString chatPage = QStringLiteral("ChatPage");
const QString listAddress = QStringLiteral("/chat");

// Guards the list because Qt calls a message handler on whichever thread logs.
QMutex warningsLock;
QStringList warnings;
// A message handler is a plain function with no object behind it, so the handler to chain to is
// kept at file level as well as in the rig.
QtMessageHandler passedOn = nullptr;

// Keeps what QML warns of (its messages name the .qml file), and passes every message on.
void collectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.contains(QLatin1String(".qml:"))) {
        QMutexLocker lock(&warningsLock);
        warnings.append(message);
    }
    // Called once the lock is released, so a handler that logs in turn cannot deadlock on it.
    if (passedOn) passedOn(type, context, message);
}

}  // namespace

ChatScreenRig::ChatScreenRig(int nodes) : radio(nodes) {
    {
        QMutexLocker lock(&warningsLock);
        warnings.clear();
    }
    _previousHandler = qInstallMessageHandler(collectWarnings);
    passedOn = _previousHandler;
}

ChatScreenRig::~ChatScreenRig() {
    // The pages go before the values they show, the values before the radio they link to.
    _screen.reset();
    _context.reset();
    _providers.reset();
    _server.reset();
    // Restored only after the teardown, so warnings printed while the pages are destroyed are
    // still collected.
    qInstallMessageHandler(_previousHandler);
    passedOn = nullptr;
}

std::string ChatScreenRig::qmlWarnings() {
    QMutexLocker lock(&warningsLock);
    return warnings.join(QLatin1Char('\n')).toStdString();
}

bool ChatScreenRig::start(QSize size) {
    // The server comes first because its address is written into the stored settings, and those
    // must be in place before the providers start and look for an endpoint.
    _server = std::make_unique<FakeRadioServer>(radio);
    if (!_server->listen()) return false;
    // An earlier run connected to it: the values link to it by themselves at start.
    programrun::storeAppSettings(AppDatabase::documentsFolder(), {}, _server->address(),
                                 QStringLiteral("Фейковое радио"));
    ProviderContainer::Options options;
    options.secretStore = std::make_shared<MemorySecretStore>();
    _providers = std::make_unique<ProviderContainer>(std::move(options));
    const QFuture<void> prepared = _providers->prepareNodeDb();
    if (!screens::waitFor([&] { return prepared.isFinished(); })) return false;
    _context = std::make_unique<ChatContext>(*_providers, setup);
    // What the program keeps alive for its whole run: the mirror, the one automatic connection.
    _providers->mirrorProvider();
    _providers->startupConnectProvider();
    FeatureWindow::registerModule(qml_register_types_TarvoltMesh_Chat);
    _screen = std::make_unique<FeatureWindow>(size);
    if (!_screen->errors().isEmpty()) return false;
    _screen->attach(_context.get());
    ProviderContainer& values = *_providers;
    // The second wait begins only after the first succeeds: a ready radio alone does not mean that
    // its own node database is the active one yet.
    return screens::waitFor([&] { return values.radioProvider().state() == RadioState::ready; }) &&
           screens::waitFor([&] { return values.activeNodeDbProvider() == radio.ownNodeNum(); });
}

// Decodes the last path segment, then rebuilds the address from it and compares. "/chat/dm%3A42"
// gives "dm:42", while "/chat/dm:42" decodes to the same id but is refused because its spelling
// differs.
std::optional<QString> ChatScreenRig::chatAt(const QString& address) {
    const QString prefix = listAddress + QLatin1Char('/');
    if (!address.startsWith(prefix)) return std::nullopt;
    const QString part = address.mid(prefix.size());
    if (part.isEmpty() || part.contains(QLatin1Char('/')) || part.contains(QLatin1Char('?'))) return std::nullopt;
    const QString chatId = QUrl::fromPercentEncoding(part.toLatin1());
    // Only the spelling the chat screens build names a chat.
    if (chatId.isEmpty() || ChatUi::location(chatId) != address) return std::nullopt;
    return chatId;
}

std::string ChatScreenRig::requestsText() {
    QStringList parts;
    for (const RecordingNavigation::Request& request : navigation().requests()) {
        switch (request.step) {
            case RecordingNavigation::Step::push:
                parts.append(QStringLiteral("push ") + request.address);
                break;
            case RecordingNavigation::Step::back:
                parts.append(QStringLiteral("back"));
                break;
            case RecordingNavigation::Step::replace:
                parts.append(QStringLiteral("replace ") + request.address);
                break;
            case RecordingNavigation::Step::openNode:
                parts.append(QStringLiteral("openNode ") + QString::number(qint64(request.nodeNum)));
                break;
        }
    }
    // The word "nothing" keeps a failure report readable when no request was recorded.
    return parts.isEmpty() ? std::string("nothing") : parts.join(QStringLiteral(", ")).toStdString();
}

// An empty chatId leaves the page's property unset, which is how the list page is opened. The
// depth grows only when a page was really made.
QQuickItem* ChatScreenRig::_openChat(const QString& address, const QString& chatId) {
    QVariantMap properties;
    if (!chatId.isEmpty()) properties.insert(QStringLiteral("chatId"), chatId);
    QQuickItem* page = _screen->openAt(address, chatModule, chatPage, properties);
    if (page) ++_depth;
    return page;
}

// From an empty stack, "/chat/longfast" opens the list (depth 1) and then the chat over it (depth
// 2). A bad address is refused before any page is touched.
bool ChatScreenRig::go(const QString& address) {
    const std::optional<QString> chatId = chatAt(address);
    if (!chatId && address != listAddress) return false;
    // The tab's first page: the list.
    if (_depth == 0 && !_openChat(listAddress, QString())) return false;
    if (!chatId) {
        while (_depth > 1 && _screen->close()) --_depth;
        _screen->navigation().setLocation(listAddress);
        return true;
    }
    if (_depth > 1) {
        // A split screen in a wide window takes the next chat of its list itself.
        if (page()->property("wide").toBool() && page()->property("followsRoute").toBool()) {
            page()->setProperty("chatId", *chatId);
            _screen->navigation().setLocation(address);
            return true;
        }
        while (_depth > 1 && _screen->close()) --_depth;
    }
    return _openChat(address, *chatId) != nullptr;
}

// The request is not consumed, so a second call repeats it unless the navigation was cleared or
// something new was recorded.
bool ChatScreenRig::follow() {
    const QList<RecordingNavigation::Request>& requests = navigation().requests();
    if (requests.isEmpty()) return false;
    // Taken as a copy, so it stays valid whatever the steps below do to the recorded list.
    const RecordingNavigation::Request request = requests.last();
    switch (request.step) {
        case RecordingNavigation::Step::push: {
            // A page of its own over the one on top.
            const std::optional<QString> chatId = chatAt(request.address);
            return chatId && _openChat(request.address, *chatId) != nullptr;
        }
        case RecordingNavigation::Step::replace:
            return go(request.address);
        case RecordingNavigation::Step::back:
            // Back from a chat to the list below it.
            if (_depth < 2 || !_screen->close()) return false;
            --_depth;
            _screen->navigation().setLocation(listAddress);
            return true;
        case RecordingNavigation::Step::openNode:
            return false;
    }
    return false;
}

// Polls until a feed has both the right chatId and "entered" set, asking for the top page anew
// each time because it may be replaced meanwhile. On a timeout, found is still null.
QQuickItem* ChatScreenRig::feedOf(const QString& chatId) {
    QQuickItem* found = nullptr;
    screens::waitFor([&] {
        QQuickItem* top = page();
        for (QQuickItem* feed : top ? screens::shown(top, QStringLiteral("chatFeed")) : QList<QQuickItem*>())
            if (feed->property("chatId").toString() == chatId && feed->property("entered").toBool()) found = feed;
        return found != nullptr;
    });
    return found;
}
