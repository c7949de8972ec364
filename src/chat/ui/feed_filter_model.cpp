/*
 * Turns a chat feed, newest message first, into the rows a conversation shows, and works out what
 * each bubble draws. A verdict from the ignore and word rules decides whether a message is shown,
 * marked, collapsed or dropped; reactions are left out as rows and come back as chips under the
 * message they answer. Changes of settings, nodes and the feed are narrowed down to the rows and
 * roles they can affect and sent on as dataChanged. The packet index and the reaction split are
 * built on first use from the feed's own rows, so they have to be dropped before anyone reads the
 * feed's new state.
 */
#include "chat/ui/feed_filter_model.h"

#include "chat/ui/addressed_to_me.h"
#include "chat/ui/bubble_facts.h"

#include "app/provider_container.h"
#include "chat/chat_days.h"
#include "chat/chat_feed_model.h"
#include "chat/chat_providers.h"
#include "chat/chat_settings.h"
#include "chat/link_split.h"
#include "chat/reactions.h"
#include "chat/read_marker.h"
#include "chat/ui/chat_context.h"
#include "core/proto/node_id.h"
#include "kit/kit.h"
#include "settings/setting_values.h"
#include "store/live_sources.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

// Every role a row's bubble reads beyond the feed's own.
const QList<int>& bubbleRoles() {
    // A new bubble role must be added here too, or a wide change of the feed would leave its old
    // value on screen.
    static const QList<int> roles{FeedFilterModel::FactsRole,     FeedFilterModel::QuoteRole,
                                  FeedFilterModel::ReactionsRole, FeedFilterModel::StartsDayRole,
                                  FeedFilterModel::DayLabelRole,  FeedFilterModel::AuthorRole,
                                  FeedFilterModel::BodyWidthRole, FeedFilterModel::LinksRole};
    return roles;
}

}  // namespace

FeedFilterModel::FeedFilterModel(ChatContext* context, QObject* parent)
    : QSortFilterProxyModel(parent), ContextLink(context) {
    // The facts read by name (screen checks, the footer's own tests).
    static const bool converts = QMetaType::registerConverter<BubbleFacts, QVariantMap>(&BubbleFacts::toVariant);
    // The static initialiser runs once per program, so a second model does not register the same
    // converter again, which Qt refuses with a warning.
    Q_UNUSED(converts)
    setDynamicSortFilter(true);
    connect(this, &QAbstractItemModel::rowsInserted, this, &FeedFilterModel::_placeDivider);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &FeedFilterModel::_placeDivider);
    connect(this, &QAbstractItemModel::modelReset, this, &FeedFilterModel::_placeDivider);
    connect(this, &QAbstractItemModel::layoutChanged, this, &FeedFilterModel::_placeDivider);
    connect(this, &QAbstractItemModel::dataChanged, this, &FeedFilterModel::_placeDivider);
    // The shown rows changed: the reactions are split anew when next asked for.
    const auto splitAgain = [this] { _split.reset(); };
    // dataChanged is not in this group: this model emits it itself for many small updates, and a
    // data change of the feed drops the split in _sourceChanged.
    connect(this, &QAbstractItemModel::rowsInserted, this, splitAgain);
    connect(this, &QAbstractItemModel::rowsRemoved, this, splitAgain);
    connect(this, &QAbstractItemModel::rowsMoved, this, splitAgain);
    connect(this, &QAbstractItemModel::modelReset, this, splitAgain);
    connect(this, &QAbstractItemModel::layoutChanged, this, splitAgain);
    // Inside a constructor this call reaches this class's own contextSet, even if a derived class
    // overrides it.
    if (context) contextSet();
}

// Needs a context that is already set, as it is used without a test. Each part connects to the
// signals and then reads the present state once, since signals tell only of later changes.
void FeedFilterModel::contextSet() {
    ChatContext* environment = context();
    ProviderContainer* providers = &environment->container();
    ChatSettings* settings = providers->chatProviders().settings();
    for (auto signal : {&ChatSettings::messageFilterChanged, &ChatSettings::messageFilterOffChatsChanged,
                        &ChatSettings::showIgnoredMessagesChanged})
        connect(settings, signal, this, &FeedFilterModel::_reread);
    // directoryChanged has three receivers here, and Qt calls them in the order they were
    // connected: first the rules, then the mention rule, then the senders' names.
    connect(environment, &ChatContext::directoryChanged, this, &FeedFilterModel::_reread);
    _reread();

    connect(&providers->settingValues(), &SettingValues::mentionColorChanged, this, &FeedFilterModel::_rereadMention);
    connect(&providers->liveSources(), &LiveSources::ownNodeNumChanged, this, &FeedFilterModel::_rereadMention);
    connect(environment, &ChatContext::directoryChanged, this, &FeedFilterModel::_rereadMention);
    // Senders' names.
    connect(environment, &ChatContext::directoryChanged, this, [this] { _tellAll({AuthorRole, QuoteRole}); });
    _rereadMention();

    // The marks of what the mirror heard, and the gateway chip, show while the mirror is in use.
    LiveSources& sources = providers->liveSources();
    connect(&sources, &LiveSources::mirrorActiveChanged, this, &FeedFilterModel::setMirrorOn);
    setMirrorOn(sources.mirrorActive());
}

void FeedFilterModel::setMirrorOn(bool on) {
    if (on == _mirrorOn) return;
    _mirrorOn = on;
    // The mirror flag goes only into the facts of a bubble, so no other role needs to be read
    // again.
    _tellAll({FactsRole});
}

void FeedFilterModel::_rereadMention() {
    ChatContext* environment = context();
    if (!environment) return;
    ProviderContainer* providers = &environment->container();
    MentionRule rule;
    rule.colorKey = providers->settingValues().mentionColorKey();
    rule.ownNum = providers->liveSources().ownNodeNum();
    // The own short name stays empty while the own number is unknown or has no node row; a later
    // directoryChanged or ownNodeNumChanged fills it in.
    if (rule.ownNum)
        if (const std::optional<Node> own = environment->node(*rule.ownNum)) rule.ownShortName = own->shortName;
    if (rule.colorKey == _mention.colorKey && rule.ownNum == _mention.ownNum &&
        rule.ownShortName == _mention.ownShortName)
        return;
    // Stored before the rows are told, because a view may ask for the facts during the signal and
    // bubble() reads _mention.
    _mention = std::move(rule);
    _tellAll({FactsRole});
    emit mentionChanged();
}

void FeedFilterModel::_reread() {
    ChatContext* environment = context();
    if (!environment) return;
    ProviderContainer* providers = &environment->container();
    ChatSettings* settings = providers->chatProviders().settings();
    Rules rules;
    rules.filter = MessageFilter(settings->messageFilterOn(), settings->messageFilterWords());
    // Whether the filter is off here depends on the feed's chat, which is why setFeed ends by
    // reading the rules again.
    rules.disabledHere = _feed && settings->messageFilterOffChatList().contains(_feed->chatId());
    rules.showIgnored = settings->showIgnoredMessages();
    for (const Node& node : environment->nodes())
        if (node.isIgnored) rules.ignoredNodes.insert(node.num);
    _applyRules(std::move(rules));
}

void FeedFilterModel::_applyRules(Rules rules) {
    // The rules are read again whenever a node row or a setting changes, far more often than
    // they change: the same rules leave every row as it is, and the rows are not filtered again.
    const bool changed = rules.showIgnored != _rules.showIgnored || rules.ignoredNodes != _rules.ignoredNodes ||
                         rules.disabledHere != _rules.disabledHere ||
                         rules.filter.enabled() != _rules.filter.enabled() ||
                         rules.filter.patterns() != _rules.filter.patterns();
    if (!changed) return;
    _rules = std::move(rules);
    // The packet index leaves out dropped messages, so it depends on the rules. It is marked stale
    // before invalidateFilter, whose signals may already lead to quotes being read.
    _packetsKnown = false;
    invalidateFilter();
    // Rows that stay may change between shown, filtered and collapsed; the reactions and quotes
    // shown follow the rules too.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0),
                         QList<int>{FilteredRole, CollapsedRole} + bubbleRoles());
    emit rulesChanged();
    emit filteredCountChanged();
}

void FeedFilterModel::setFeed(ChatFeedModel* feed) {
    if (feed == _feed) return;
    // Ends all connections from the former feed to this object, so its later changes cannot touch
    // the indexes of the new one.
    if (_feed) disconnect(_feed, nullptr, this, nullptr);
    // Set before setSourceModel, because filterAcceptsRow reads the messages through _feed and not
    // through the source model.
    _feed = feed;
    _packetsKnown = false;
    if (feed) {
        // Connected before the model is handed over, so the index is dropped before the proxy
        // and the list read the new rows.
        connect(feed, &QAbstractItemModel::rowsInserted, this, &FeedFilterModel::_sourceChanged);
        connect(feed, &QAbstractItemModel::rowsRemoved, this, &FeedFilterModel::_sourceChanged);
        connect(feed, &QAbstractItemModel::rowsMoved, this, &FeedFilterModel::_sourceChanged);
        connect(feed, &QAbstractItemModel::modelReset, this, &FeedFilterModel::_sourceChanged);
        connect(feed, &QAbstractItemModel::layoutChanged, this, &FeedFilterModel::_sourceChanged);
        connect(feed, &QAbstractItemModel::dataChanged, this, &FeedFilterModel::_sourceChanged);
        // These two handlers record how the rows look before the change. Slots run in the order of
        // connection, so connecting ahead of setSourceModel lets them see the mapping before the
        // proxy alters it.
        connect(feed, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex&, int first) { _feedAboutToInsert(first); });
        connect(feed, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) { _feedAboutToRemove(first, last); });
    }
    setSourceModel(feed);
    if (feed) {
        // Connected after the model is handed over: the rows are told once the list has the new
        // ones.
        connect(feed, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { _feedInserted(first, last); });
        connect(feed, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) { _feedRemoved(first, last); });
        connect(feed, &QAbstractItemModel::dataChanged, this, &FeedFilterModel::_feedDataChanged);
    }
    // The new feed may belong to a chat where the filter is switched off; if the rules come out
    // the same, no rows are filtered again.
    _reread();
    emit feedChanged();
    emit filteredCountChanged();
}

void FeedFilterModel::setShowFiltered(bool show) {
    if (show == _showFiltered) return;
    _showFiltered = show;
    _packetsKnown = false;
    // Reactions are not rows, so filtering again sends no signal when a reaction alone changes
    // between dropped and let through. The split and the packet index are therefore dropped by
    // hand.
    _split.reset();
    invalidateFilter();
    _tellAll({ReactionsRole, QuoteRole, FactsRole});
    emit rulesChanged();
}

// The order of the tests decides: own messages are shown whatever they say, then the sender
// counts, then the words. A message from an ignored node that also holds a filtered word is
// collapsed when ignored messages are shown, not marked as filtered. A row out of range gives
// show.
FeedFilterModel::Verdict FeedFilterModel::_verdict(int sourceRow) const {
    if (!_feed || sourceRow < 0 || sourceRow >= _feed->rowCount()) return Verdict::show;
    const Message& message = _feed->rows().at(sourceRow);
    if (message.isOutgoing) return Verdict::show;
    if (_rules.ignoredNodes.contains(message.fromNum)) {
        // Shown collapsed when asked for; reactions of ignored nodes never.
        if (!_rules.showIgnored || isReaction(message)) return Verdict::drop;
        return Verdict::collapsed;
    }
    // The same hidden message is either left out or shown with a mark, depending on the switch of
    // this screen.
    if (_rules.filter.hides(message.body, _rules.disabledHere))
        return _showFiltered ? Verdict::filtered : Verdict::drop;
    return Verdict::show;
}

bool FeedFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (_verdict(sourceRow) == Verdict::drop) return false;
    // A reaction is drawn on the message it answers.
    return !isReaction(_feed->rows().at(sourceRow));
}

// Counts over the feed, not the shown rows, so the number stays the same whether filtered messages
// are shown or not. Reactions and messages of ignored nodes count too when their text matches.
int FeedFilterModel::filteredCount() const {
    if (!_feed) return 0;
    int count = 0;
    for (int row = 0; row < _feed->rowCount(); ++row) {
        const Message& message = _feed->rows().at(row);
        if (!message.isOutgoing && _rules.filter.hides(message.body, _rules.disabledHere)) ++count;
    }
    return count;
}

QVariant FeedFilterModel::data(const QModelIndex& index, int role) const {
    // An invalid index maps to row -1, for which the verdict is show, so both this role and the
    // next answer false.
    if (role == FilteredRole) return _verdict(mapToSource(index).row()) == Verdict::filtered;
    if (role == CollapsedRole) return _verdict(mapToSource(index).row()) == Verdict::collapsed;
    if (role == ReactionRole) {
        const int sourceRow = mapToSource(index).row();
        return _feed && sourceRow >= 0 && sourceRow < _feed->rowCount() && isReaction(_feed->rows().at(sourceRow));
    }
    // The range test relies on the bubble roles being numbered without gaps from FactsRole to
    // LinksRole; a role added outside that range would go to the feed instead.
    if (role >= FactsRole && role <= LinksRole) {
        const int row = index.row();
        if (!_feed || !index.isValid() || row >= rowCount()) return {};
        switch (BubbleRole(role)) {
            case FactsRole:
                return QVariant::fromValue(bubble(row));
            case QuoteRole:
                return QVariant::fromValue(quote(row));
            case ReactionsRole:
                return reactionChips(double(messageAt(row).packetId));
            case StartsDayRole:
                return startsDay(row);
            case DayLabelRole:
                // The label is empty on rows that do not start a day.
                return startsDay(row) ? dayLabel(row) : QString();
            case AuthorRole:
                return _authorOf(messageAt(row).fromNum);
            case BodyWidthRole:
                return _bodyWidth(messageAt(row).body);
            case LinksRole:
                return _holdsLinks(messageAt(row).body);
        }
    }
    return QSortFilterProxyModel::data(index, role);
}

QHash<int, QByteArray> FeedFilterModel::roleNames() const {
    QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
    names.insert(FilteredRole, "filtered");
    names.insert(CollapsedRole, "collapsed");
    names.insert(ReactionRole, "reaction");
    names.insert(FactsRole, "facts");
    names.insert(QuoteRole, "quote");
    names.insert(ReactionsRole, "reactions");
    names.insert(StartsDayRole, "startsDay");
    names.insert(DayLabelRole, "dayLabel");
    names.insert(AuthorRole, "author");
    names.insert(BodyWidthRole, "bodyWidth");
    names.insert(LinksRole, "links");
    return names;
}

// The names follow time, not row numbers. Of three grouped messages in rows 0, 1 and 2, row 2 is
// the oldest and has only a newer neighbour, so it is first; row 1 is middle and row 0 is last.
BubblePos FeedFilterModel::_posBetween(const Message& message, const Message* older, const Message* newer) {
    const bool withOlder = older && sameBubbleGroup(*older, message);
    const bool withNewer = newer && sameBubbleGroup(message, *newer);
    return withOlder ? (withNewer ? BubblePos::middle : BubblePos::last)
                     : (withNewer ? BubblePos::first : BubblePos::single);
}

FeedFilterModel::Shape FeedFilterModel::_shapeOf(int row) const {
    // Rows run newest first.
    const Message* older = row + 1 < rowCount() ? &messageAt(row + 1) : nullptr;
    const Message* newer = row > 0 ? &messageAt(row - 1) : nullptr;
    return {_posBetween(messageAt(row), older, newer), startsDay(row)};
}

BubbleFacts FeedFilterModel::bubble(int row) const {
    if (!_feed || row < 0 || row >= rowCount()) return {};
    const Message& message = messageAt(row);
    const Message* older = row + 1 < rowCount() ? &messageAt(row + 1) : nullptr;
    const Message* newer = row > 0 ? &messageAt(row - 1) : nullptr;
    const BubblePos pos = _posBetween(message, older, newer);
    // Zero stands for no highlight; without that test, messages whose packet id is 0 would all
    // light up.
    const bool highlighted = _highlighted != 0 && message.packetId == _highlighted;
    // Incoming messages addressed to the user take the mention colour, unless it is off.
    bool mention = false;
    if (!message.isOutgoing && !_mention.colorKey.isEmpty()) {
        const Message* answered = nullptr;
        if (message.replyId && *message.replyId > 0) {
            // The answered message is looked up among those the rules let through, so a reply to a
            // dropped message is judged without it.
            const auto found = _packetRows().constFind(*message.replyId);
            if (found != _packetRows().constEnd()) answered = &_feed->rows().at(found.value());
        }
        mention = addressedToMe(message, answered, _mention.ownNum, _mention.ownShortName);
    }
    return bubbleFacts(BubbleInput{message, pos, highlighted, mention, _mirrorOn});
}

// The id comes as a double, the number type of QML, which holds whole numbers exactly up to 2 to
// the power of 53.
void FeedFilterModel::setHighlightedPacket(double packetId) {
    const qint64 id = qint64(packetId);
    if (id == _highlighted) return;
    const qint64 before = _highlighted;
    _highlighted = id;
    // Both the bubble losing the highlight and the one gaining it are redrawn. A packet that is
    // not loaded is skipped; bubble() compares ids whenever it is asked, so the mark appears if
    // the message comes later.
    for (const qint64 packet : {before, id}) {
        if (packet <= 0) continue;
        const auto found = _packetRows().constFind(packet);
        if (found == _packetRows().constEnd()) continue;
        const QModelIndex shown = mapFromSource(_feed->index(found.value(), 0));
        if (shown.isValid()) _tellRow(shown.row(), {FactsRole});
    }
    emit highlightChanged();
}

qreal FeedFilterModel::_bodyWidth(const QString& body) const {
    const auto found = _bodyWidths.constFind(body);
    if (found != _bodyWidths.constEnd()) return *found;
    // Fonts exist only in a program with a screen (rows read by a plain program measure nothing).
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
    if (!_bodyMetrics) _bodyMetrics.emplace(_bodyFont);
    // The body is measured line by line, so a text of several lines is as wide as its longest line
    // and not as their sum.
    qreal widest = 0;
    for (const QStringView line : QStringView(body).split(QLatin1Char('\n')))
        widest = std::max(widest, _bodyMetrics->horizontalAdvance(line.toString()));
    // Rounded up, so that the width does not fall below what was measured: 120.3 becomes 121, and
    // 123 with the 2 added.
    const qreal width = std::ceil(widest) + 2;
    // The rows of a long chat come and go while it scrolls: the measures of about twice the rows
    // the feed holds are kept (at least a thousand), so that a chat left open while messages
    // arrive does not keep the texts of every message it was ever shown.
    if (_bodyWidths.size() >= std::max<qsizetype>(1024, 2 * qsizetype(rowCount()))) _bodyWidths.clear();
    // With 300 rows the limit is 1024 texts, with 800 rows it is 1600. Inserting after the
    // possible clearing keeps the text just measured.
    _bodyWidths.insert(body, width);
    return width;
}

bool FeedFilterModel::_holdsLinks(const QString& body) {
    // Every link starts with "http" or "www.": most bodies need no closer look.
    if (!body.contains(QLatin1String("http"), Qt::CaseInsensitive) &&
        !body.contains(QLatin1String("www."), Qt::CaseInsensitive))
        return false;
    // The test above only rules bodies out; one that merely mentions http gets here, and the split
    // decides.
    const QList<LinkSegment> segments = splitLinks(body);
    return std::any_of(segments.begin(), segments.end(),
                       [](const LinkSegment& segment) { return segment.link.has_value(); });
}

// Gathers a whole row into one value through the same methods that data() uses, so the value and
// the separate roles agree. A row out of range gives an empty value.
BubbleRow FeedFilterModel::rowValue(int row) const {
    BubbleRow value;
    if (!_feed || row < 0 || row >= rowCount()) return value;
    const int sourceRow = mapToSource(index(row, 0)).row();
    const Message& message = _feed->rows().at(sourceRow);
    value.packetId = message.packetId;
    value.fromNum = message.fromNum;
    value.body = message.body;
    value.outgoing = message.isOutgoing;
    const Verdict verdict = _verdict(sourceRow);
    value.filtered = verdict == Verdict::filtered;
    value.collapsed = verdict == Verdict::collapsed;
    value.facts = bubble(row);
    value.quote = quote(row);
    value.reactions = reactionChips(double(message.packetId));
    value.startsDay = startsDay(row);
    if (value.startsDay) value.dayLabel = dayLabel(row);
    value.author = _authorOf(message.fromNum);
    value.bodyWidth = _bodyWidth(message.body);
    value.links = _holdsLinks(message.body);
    value.plainBody = kit::keepWordsWhole(message.body);
    // Reads the facts, so it has to stay below the line that sets them. The node is looked up only
    // for bubbles that show an avatar.
    if (value.facts.showAvatar)
        if (ChatContext* environment = context())
            if (const std::optional<Node> node = environment->node(quint32(message.fromNum)))
                value.avatarName = node->shortName;
    return value;
}

void FeedFilterModel::setBodyFont(const QFont& font) {
    if (font == _bodyFont) return;
    _bodyFont = font;
    // The metrics and all kept widths belong to the former font; they go before the rows are told,
    // or views would read old widths again.
    _bodyMetrics.reset();
    _bodyWidths.clear();
    _tellAll({BodyWidthRole});
    emit bodyFontChanged();
}

QString FeedFilterModel::_authorOf(qint64 nodeNum) const {
    if (ChatContext* environment = context())
        if (const std::optional<Node> node = environment->node(quint32(nodeNum)); node && !node->longName.isEmpty())
            return node->longName;
    // The number is first cut to its low 32 bits, so that a negative value such as -1 becomes
    // 4294967295 rather than a 64-bit id.
    return nodeIdString(quint64(quint32(nodeNum)));
}

int FeedFilterModel::_shownAtOrAbove(int sourceRow) const {
    // Walks towards row 0, that is towards newer messages, past reactions and dropped rows.
    // Without a feed the start is -1 and the loop does not run.
    for (int r = std::min(sourceRow, _feed ? _feed->rowCount() - 1 : -1); r >= 0; --r)
        if (mapFromSource(_feed->index(r, 0)).isValid()) return r;
    return -1;
}

int FeedFilterModel::_shownAtOrBelow(int sourceRow) const {
    if (!_feed) return -1;
    for (int r = std::max(0, sourceRow); r < _feed->rowCount(); ++r)
        if (mapFromSource(_feed->index(r, 0)).isValid()) return r;
    return -1;
}

void FeedFilterModel::_feedAboutToInsert(int first) {
    // The shown rows on either side of the coming rows: their group or day chip may change.
    _remembered.clear();
    // The flag marks the side whose feed rows will move: rows above the insertion keep their
    // numbers, those from `first` on shift down. A side without a shown row gives -1 and is
    // skipped.
    for (const auto& [sourceRow, older] :
         {std::pair{_shownAtOrAbove(first - 1), false}, std::pair{_shownAtOrBelow(first), true}}) {
        if (sourceRow < 0) continue;
        const QModelIndex shown = mapFromSource(_feed->index(sourceRow, 0));
        _remembered.append({sourceRow, older, _shapeOf(shown.row())});
    }
}

void FeedFilterModel::_feedAboutToRemove(int first, int last) {
    _remembered.clear();
    // The older neighbour is searched from behind the removed range, since the rows inside it will
    // be gone when the shapes are compared.
    for (const auto& [sourceRow, older] :
         {std::pair{_shownAtOrAbove(first - 1), false}, std::pair{_shownAtOrBelow(last + 1), true}}) {
        if (sourceRow < 0) continue;
        const QModelIndex shown = mapFromSource(_feed->index(sourceRow, 0));
        _remembered.append({sourceRow, older, _shapeOf(shown.row())});
    }
    // The messages leaving: the bubbles their reactions stood under, the quotes of them.
    _leavingTargets.clear();
    _leavingPackets.clear();
    // The messages have to be read now; once the removal is done, the feed no longer holds them to
    // tell which bubbles they concerned.
    for (int r = first; r <= last; ++r) {
        const Message& message = _feed->rows().at(r);
        if (isReaction(message)) {
            if (message.replyId) _leavingTargets.insert(*message.replyId);
        } else if (message.packetId > 0) {
            _leavingPackets.insert(message.packetId);
        }
    }
}

void FeedFilterModel::_feedInserted(int first, int last) {
    // The proxy has taken in the new rows by now, because this handler was connected after
    // setSourceModel; the neighbours' shapes can be compared with the remembered ones.
    _tellNeighbours(last - first + 1);
    QSet<qint64> targets;
    QSet<qint64> quoted;
    for (int r = first; r <= last; ++r) {
        const Message& message = _feed->rows().at(r);
        if (isReaction(message)) {
            if (message.replyId) targets.insert(*message.replyId);
        } else if (message.packetId > 0 && first > 0) {
            // Older messages loaded (a page): newer rows may quote them.
            quoted.insert(message.packetId);
        }
    }
    _tellPackets(targets, quoted);
}

void FeedFilterModel::_feedRemoved(int first, int last) {
    // The shift is negative here: after rows 4 to 6 are removed, the older neighbour remembered at
    // row 7 is found at row 4.
    _tellNeighbours(-(last - first + 1));
    // The exchange empties both sets while handing them over, so a later removal does not tell the
    // same packets again.
    _tellPackets(std::exchange(_leavingTargets, {}), std::exchange(_leavingPackets, {}));
}

void FeedFilterModel::_tellNeighbours(int shift) {
    const QList<Remembered> remembered = std::exchange(_remembered, {});
    for (const Remembered& entry : remembered) {
        // Three rows inserted at row 4 leave the newer neighbour at row 3 and move the older one
        // from 4 to 7.
        const int sourceRow = entry.sourceRow + (entry.older ? shift : 0);
        if (sourceRow < 0 || sourceRow >= _feed->rowCount()) continue;
        const QModelIndex shown = mapFromSource(_feed->index(sourceRow, 0));
        if (!shown.isValid()) continue;
        const Shape now = _shapeOf(shown.row());
        // Only what really differs is told, so a message that arrives outside any group does not
        // redraw the bubble next to it.
        if (now.pos != entry.shape.pos) _tellRow(shown.row(), {FactsRole});
        if (now.startsDay != entry.shape.startsDay) _tellRow(shown.row(), {StartsDayRole, DayLabelRole});
    }
}

void FeedFilterModel::_tellPackets(const QSet<qint64>& reactionTargets, const QSet<qint64>& quoted) {
    if (!_feed) return;
    for (const qint64 packet : reactionTargets) {
        const auto found = _packetRows().constFind(packet);
        if (found == _packetRows().constEnd()) continue;
        const QModelIndex shown = mapFromSource(_feed->index(found.value(), 0));
        if (shown.isValid()) _tellRow(shown.row(), {ReactionsRole});
    }
    // The walk over the whole feed below is needed only for quotes; a change that touches
    // reactions alone ends here.
    if (quoted.isEmpty()) return;
    // The rows that answer them: their quote, and whether they address the user.
    const QList<Message>& rows = _feed->rows();
    for (int r = 0; r < int(rows.size()); ++r) {
        const Message& message = rows.at(r);
        // A reaction also has a reply id but is no row of its own, so there is no quote to refresh
        // for it.
        if (!message.replyId || !quoted.contains(*message.replyId) || isReaction(message)) continue;
        const QModelIndex shown = mapFromSource(_feed->index(r, 0));
        if (shown.isValid()) _tellRow(shown.row(), {QuoteRole, FactsRole});
    }
}

void FeedFilterModel::_feedDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                       const QList<int>& roles) {
    // What decides the groups, the day chips, the quotes and the filters: every row is told.
    static const QList<int> wide{ChatFeedModel::BodyRole,     ChatFeedModel::RxTimeRole, ChatFeedModel::FromRole,
                                 ChatFeedModel::OutgoingRole, ChatFeedModel::EmojiRole,  ChatFeedModel::ReplyIdRole,
                                 ChatFeedModel::PacketIdRole};
    // An empty list of roles means in Qt that any role may have changed, so it is treated as the
    // widest case.
    if (roles.isEmpty() || std::any_of(roles.begin(), roles.end(), [](int r) { return wide.contains(r); })) {
        _tellAll(bubbleRoles());
        return;
    }
    QSet<qint64> targets;
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        const Message& message = _feed->rows().at(r);
        // A reaction has no bubble; its change shows in the chips of the message it answers, which
        // are told after the loop.
        if (isReaction(message)) {
            if (message.replyId) targets.insert(*message.replyId);
            continue;
        }
        // A delivery mark, the source marks, the gateway chip: the row's own facts.
        const QModelIndex shown = mapFromSource(_feed->index(r, 0));
        if (shown.isValid()) _tellRow(shown.row(), {FactsRole});
    }
    _tellPackets(targets, {});
}

void FeedFilterModel::_tellRow(int row, const QList<int>& roles) {
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at, roles);
}

void FeedFilterModel::_tellAll(const QList<int>& roles) {
    // An empty model has no last row, and the range would be made of invalid indexes.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), roles);
}

// Needs a feed and a shown row in range, as neither is checked. The reference points into the
// feed's list, so it must not be kept across a change of the feed.
const Message& FeedFilterModel::messageAt(int row) const { return _feed->rows().at(mapToSource(index(row, 0)).row()); }

void FeedFilterModel::setEntryMark(const QDateTime& mark) {
    // Validity is compared beside the time, because _placeDivider takes an invalid mark to mean
    // that there is no divider.
    if (mark == _entryMark && mark.isValid() == _entryMark.isValid()) return;
    _entryMark = mark;
    // -2 is a value _placeDivider does not compute, so a new mark is announced even if the divider
    // ends up at the same row.
    _dividerRow = -2;
    _placeDivider();
}

void FeedFilterModel::_sourceChanged() {
    // Runs before the proxy and the list handle the same signal; otherwise they could look up
    // packets by the row numbers from before the change.
    _packetsKnown = false;
    // Reactions are no rows here: the chips follow the feed itself.
    _split.reset();
    emit filteredCountChanged();
}

void FeedFilterModel::_placeDivider() {
    int row = -1;
    if (_feed && _entryMark.isValid()) {
        // Only the messages after the mark matter: the walk stops at the first one before it.
        QList<Message> later;
        for (int r = 0; r < rowCount(); ++r) {
            const Message& message = messageAt(r);
            // A message received exactly at the mark counts as read and ends the walk, as does one
            // without a later time.
            if (!(message.rxTime > _entryMark)) break;
            later.append(message);
        }
        // The list was filled from row 0 without gaps, so a position in it is also the row of the
        // model.
        if (const std::optional<qsizetype> index = firstUnreadIndex(later, _entryMark)) row = int(*index);
    }
    // This runs on every change of the rows' data, so it stays silent unless the divider really
    // moves.
    if (row == _dividerRow) return;
    _dividerRow = row;
    emit dividerChanged();
}

bool FeedFilterModel::startsDay(int row) const {
    if (!_feed || row < 0 || row >= rowCount()) return false;
    // The row after this one is the older message. With rows from Tuesday 10:00, Tuesday 09:00 and
    // Monday 23:00, rows 1 and 2 start a day. The oldest loaded row counts as a start, which may
    // change once older messages are loaded.
    return row + 1 == rowCount() || !sameDay(messageAt(row).rxTime, messageAt(row + 1).rxTime);
}

QString FeedFilterModel::dayLabel(int row) const {
    if (!_feed || row < 0 || row >= rowCount()) return {};
    return ::dayLabel(messageAt(row).rxTime, QDateTime::currentDateTime());
}

QDateTime FeedFilterModel::readMark(int row) const {
    if (!_feed || row < 0) return {};
    // At the newest row the feed itself is walked, so that an incoming reaction, which is no row,
    // can carry the read mark forward. Dropped messages do not count.
    if (row == 0) {
        for (int r = 0; r < _feed->rowCount(); ++r) {
            const Message& message = _feed->rows().at(r);
            if (!message.isOutgoing && _verdict(r) != Verdict::drop) return message.rxTime;
        }
        return {};
    }
    // From any other row the search goes on to older rows until it meets an incoming message; own
    // messages give no mark, and if there are only those the result is an invalid time.
    for (int r = row; r < rowCount(); ++r) {
        const Message& message = messageAt(r);
        if (!message.isOutgoing) return message.rxTime;
    }
    return {};
}

int FeedFilterModel::rowOfPacket(double packetId) const {
    const qint64 id = qint64(packetId);
    if (id <= 0) return -1;
    // The search covers the shown rows only, so a reaction or a dropped message gives -1. If an id
    // occurs twice, the newest row wins.
    for (int r = 0; r < rowCount(); ++r)
        if (messageAt(r).packetId == id) return r;
    return -1;
}

const QHash<qint64, int>& FeedFilterModel::_packetRows() const {
    // Built on the first request after a change, so several changes in a row cost one walk. The
    // values are rows of the feed, not of this model, and may belong to reactions; callers that
    // need a shown row must map them and check the result.
    if (!_packetsKnown) {
        _packets.clear();
        if (_feed) {
            // A later row with the same id stands for it.
            for (int r = 0; r < _feed->rowCount(); ++r)
                if (_feed->rows().at(r).packetId > 0 && _verdict(r) != Verdict::drop)
                    _packets.insert(_feed->rows().at(r).packetId, r);
        }
        _packetsKnown = true;
    }
    return _packets;
}

BubbleQuote FeedFilterModel::quote(int row) const {
    if (!_feed || row < 0 || row >= rowCount()) return {};
    const Message& message = messageAt(row);
    if (!message.replyId) return {};
    BubbleQuote quote;
    // Any reply has a quote, even when the answered message is not loaded or was dropped; then
    // `loaded` keeps its default and quoteText gets no message.
    quote.shown = true;
    quote.replyId = *message.replyId;
    const auto found = _packetRows().constFind(*message.replyId);
    const Message* answered = found != _packetRows().constEnd() ? &_feed->rows().at(found.value()) : nullptr;
    if (answered) {
        quote.loaded = true;
        quote.fromNum = answered->fromNum;
        quote.body = answered->body;
    }
    quote.text = quoteText(answered, answered ? _authorOf(answered->fromNum) : QString());
    return quote;
}

QList<ReactionGroup> FeedFilterModel::reactionGroups(qint64 packetId) const {
    if (!_feed) return {};
    if (!_split) {
        // The reactions the filters let through (they are no rows here); the messages
        // themselves stay in the feed.
        FeedSplit split;
        const QList<Message>& rows = _feed->rows();
        // Reactions are judged by the same verdict as messages, so those of ignored nodes do not
        // count, and those with filtered words count only while filtered messages are shown.
        for (int sourceRow = 0; sourceRow < int(rows.size()); ++sourceRow)
            if (isReaction(rows.at(sourceRow)) && _verdict(sourceRow) != Verdict::drop) split.add(rows.at(sourceRow));
        _split = std::move(split);
    }
    return _split->groupsOf(packetId);
}

QVariantList FeedFilterModel::reactionChips(double packetId) const {
    QVariantList chips;
    // The leading colons call the free function that makes the chips; the member of the same name
    // would be found otherwise. Plain maps let QML read the fields by name.
    for (const ReactionChip& chip : ::reactionChips(reactionGroups(qint64(packetId))))
        chips.append(QVariantMap{{QStringLiteral("emoji"), chip.emoji},
                                 {QStringLiteral("count"), chip.count},
                                 {QStringLiteral("countText"), chip.countText},
                                 {QStringLiteral("accessibleName"), chip.accessibleName}});
    return chips;
}

ReactionSheetContent FeedFilterModel::reactionSheet(qint64 packetId, const QString& emoji, double screenHeight) const {
    ChatContext* environment = context();
    // Without a context the sheet is still made: the mirror counts as inactive and the lookup
    // below finds no node for any number.
    ProviderContainer* providers = environment ? &environment->container() : nullptr;
    const bool mirror = providers && providers->mirrorActiveProvider();
    return ReactionSheetRules::sheet(reactionGroups(packetId), emoji, screenHeight, mirror,
                                     [environment](quint32 num) -> std::optional<Node> {
                                         return environment ? environment->node(num) : std::nullopt;
                                     });
}
