/*
 * Supplies the chat pages with the direct chat list, the send state, display texts and a few
 * writes. The providers are reached through `_context`; once it is gone, the getters that need it
 * answer null, false or empty and the writes do nothing. `linkHtml` and `linkAddress` are a pair:
 * one writes segment numbers as link targets, the other splits the same text again to turn a
 * number back into an address. Database writes that fail are shown as toasts.
 */
#include "chat/ui/chat_ui.h"

#include "chat/ui/feed_scroll.h"

#include "app/provider_container.h"
#include "chat/chat_providers.h"
#include "chat/link_split.h"
#include "chat/ui/chat_context.h"
#include "core/async/future_outcome.h"
#include "kit/engine_context.h"
#include "kit/kit_services.h"
#include "kit/toasts.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/live_sources.h"

#include <QJSEngine>
#include <QPointer>
#include <QUrl>

ChatUi::ChatUi(ChatContext* context, QObject* parent) : QObject(parent), _context(context) {
    // Without a context or providers `_directChats` stays null for the life of this object.
    if (ChatContext* environment = context; environment && chat()) {
        _directChats = new DirectChatsModel(this);
        _directChats->setSourceModel(chat()->conversations());
        // Read from the context's index as it is when asked, never a copy of it.
        _directChats->setNodeLookup([environment = QPointer<ChatContext>(environment)](quint32 num) {
            // The model may ask after the context has gone; each peer is then unknown.
            if (!environment) return std::optional<Node>();
            const QHash<quint32, Node>& nodes = environment->nodesReadSoFar();
            const auto found = nodes.constFind(num);
            return found == nodes.constEnd() ? std::optional<Node>() : std::optional<Node>(*found);
        });
        connect(environment, &ChatContext::directoryChanged, _directChats, &DirectChatsModel::nodesChanged);
        // The direct chats are titled by their peers' nodes: once one is listed, they are asked for.
        // The environment of the moment: the list may outlive the one it was made with.
        const auto askForPeers = [this] {
            if (_context && _directChats->rowCount() > 0) _context->askNodes();
        };
        connect(_directChats, &QAbstractItemModel::rowsInserted, this, askForPeers);
        connect(_directChats, &QAbstractItemModel::modelReset, this, askForPeers);
        // Rows already listed at this point sent no `rowsInserted` to the connections above, so
        // their nodes are asked for directly.
        askForPeers();
    }
    if (ProviderContainer* providers = _container())
        connect(&providers->liveSources(), &LiveSources::canSendChanged, this, &ChatUi::canSendChanged);
}

// The context is found once, when the singleton is made; one attached to the engine later is not
// picked up.
ChatUi* ChatUi::create(QQmlEngine* engine, QJSEngine*) { return new ChatUi(enginecontext::find<ChatContext>(engine)); }

ProviderContainer* ChatUi::_container() const { return _context ? &_context->container() : nullptr; }

ChatProviders* ChatUi::chat() const {
    ProviderContainer* providers = _container();
    return providers ? &providers->chatProviders() : nullptr;
}

bool ChatUi::canSend() const {
    ProviderContainer* providers = _container();
    return providers && providers->liveSources().canSend();
}

bool ChatUi::hasImageService() const {
    ProviderContainer* providers = _container();
    return providers && providers->imageUploadsProvider();
}

namespace {

// Escaped text whose line breaks and runs of blanks survive rich text.
QString escaped(const QString& text) {
    // Escaping comes first, or it would turn the added "<br>" tags into visible text. "\r\n" is
    // replaced before "\n", or each such break would leave a stray carriage return. Blanks are
    // kept by the `pre-wrap` span in `linkHtml`.
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}

}  // namespace

// The target of a link is its index among all segments, plain ones included: a text split into
// plain, link, plain gets `href="1"`. This works only while `linkAddress` is given the same text.
QString ChatUi::linkHtml(const QString& text, const QColor& linkColor) {
    const QList<LinkSegment> segments = splitLinks(text);
    bool anyLink = false;
    for (const LinkSegment& segment : segments) anyLink = anyLink || segment.link.has_value();
    if (!anyLink) return {};
    const QString colour = linkColor.name(QColor::HexRgb);
    QString html = QStringLiteral("<span style=\"white-space: pre-wrap\">");
    for (int i = 0; i < segments.size(); ++i) {
        const LinkSegment& segment = segments.at(i);
        // The message text goes in with the last `arg` call, so a "%1" typed by the user stays as
        // it is.
        if (segment.link)
            html += QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: underline\">%3</a>")
                        .arg(i)
                        .arg(colour, escaped(segment.text));
        else
            html += escaped(segment.text);
    }
    html += QStringLiteral("</span>");
    return html;
}

QString ChatUi::linkAddress(const QString& text, int segment) {
    const QList<LinkSegment> segments = splitLinks(text);
    // A number out of range and the number of a plain segment both give an empty address.
    if (segment < 0 || segment >= segments.size() || !segments.at(segment).link) return {};
    return segments.at(segment).link->toString(QUrl::FullyEncoded);
}

bool ChatUi::atBottom(double offset) { return feedscroll::atBottom(offset); }
QString ChatUi::downBadge(double unread) { return feedscroll::downBadge(qint64(unread)); }
bool ChatUi::jumpsToBottom(double offset, double viewportHeight) {
    return feedscroll::jumpsToBottom(offset, viewportHeight);
}

QString ChatUi::unreadBadge(double count) {
    // Written as a negation so that NaN gives no badge either. Fractions are cut, so 1.9 shows
    // "1"; 99 shows as it is and 100 as "99+".
    if (!(count >= 1)) return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(qint64(count));
}

QString ChatUi::channelSubtitle(int channelIndex, bool primary) {
    // Tested first, so a negative index wins over `primary`.
    if (channelIndex < 0) return QStringLiteral("только из зеркала");
    if (primary) return QStringLiteral("основной");
    return QStringLiteral("канал %1").arg(channelIndex);
}

QString ChatUi::directSubtitle(const QString& body, bool outgoing) {
    return outgoing ? QStringLiteral("Вы: ") + body : body;
}

QString ChatUi::location(const QString& chatId) {
    // A slash is encoded too, so the id stays one path part: "a/b" gives "/chat/a%2Fb".
    return QStringLiteral("/chat/") + QString::fromLatin1(QUrl::toPercentEncoding(chatId));
}

QString ChatUi::nodeShortName(double nodeNum) const {
    // The number comes from QML as a double. Going through qint64 keeps 4000000000 whole and lets
    // -1 wrap to 4294967295, where converting a negative double straight to quint32 would be
    // undefined.
    if (ChatContext* environment = _context)
        if (std::optional<Node> row = environment->node(quint32(qint64(nodeNum)))) return row->shortName;
    return {};
}

namespace {

// A write the user asked for on the chat list that failed is shown there, in the toast queue,
// with what the failure says; one that succeeded shows itself as the lists change.
template <class T>
void toastFailure(QFuture<T> write, QObject* context, const QString& what) {
    // `what` is captured by value, since the answer can come after this function has returned.
    const auto show = [what](const std::exception_ptr& failure) {
        if (failure) KitServices::current().toasts().show(what + failureMessage(failure), ToastKind::error);
    };
    // The callback of a void future takes the failure alone, that of other futures the value
    // first; the value is not needed here.
    if constexpr (std::is_void_v<T>)
        onOutcome(write, context, show);
    else
        onOutcome(write, context,
                  [show](const std::optional<T>&, const std::exception_ptr& failure) { show(failure); });
}

}  // namespace

void ChatUi::hideChannel(const QString& key) {
    if (ProviderContainer* providers = _container())
        toastFailure(providers->databaseProvider().hideChannel(key), this, QStringLiteral("Канал не скрыт: "));
}

void ChatUi::deleteDirect(double nodeNum) {
    if (ProviderContainer* providers = _container())
        toastFailure(providers->databaseProvider().deleteDirectChat(qint64(nodeNum)), this,
                     QStringLiteral("Переписка не удалена: "));
}

void ChatUi::setZipLevel(int level) {
    // This goes to the settings, not the database, and has no failure toast.
    if (ProviderContainer* providers = _container()) providers->appSettings().setChatGlyphZipLevel(level);
}
