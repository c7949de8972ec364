#include "chat/ui/feed_filter_model.h"

#include "chat/ui/addressed_to_me.h"
#include "chat/ui/bubble_facts.h"

#include "app/provider_container.h"
#include "chat/chat_days.h"
#include "chat/chat_feed_model.h"
#include "chat/chat_providers.h"
#include "chat/chat_settings.h"
#include "chat/reactions.h"
#include "chat/read_marker.h"
#include "chat/ui/chat_environment.h"
#include "settings/setting_values.h"
#include "store/live_sources.h"

FeedFilterModel::FeedFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setDynamicSortFilter(true);
    connect(this, &QAbstractItemModel::rowsInserted, this, &FeedFilterModel::_placeDivider);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &FeedFilterModel::_placeDivider);
    connect(this, &QAbstractItemModel::modelReset, this, &FeedFilterModel::_placeDivider);
    connect(this, &QAbstractItemModel::layoutChanged, this, &FeedFilterModel::_placeDivider);
    connect(this, &QAbstractItemModel::dataChanged, this, &FeedFilterModel::_placeDivider);
    connect(this, &QAbstractItemModel::rowsInserted, this, &FeedFilterModel::_reactionsMoved);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &FeedFilterModel::_reactionsMoved);
    connect(this, &QAbstractItemModel::rowsMoved, this, &FeedFilterModel::_reactionsMoved);
    connect(this, &QAbstractItemModel::dataChanged, this, &FeedFilterModel::_reactionsMoved);
    connect(this, &QAbstractItemModel::modelReset, this, &FeedFilterModel::_reactionsMoved);
    connect(this, &QAbstractItemModel::layoutChanged, this, &FeedFilterModel::_reactionsMoved);
    _followProgram();
}

void FeedFilterModel::_followProgram() {
    ProviderContainer* providers = ChatEnvironment::providers();
    ChatEnvironment* environment = ChatEnvironment::current();
    if (!providers || !environment) return;
    ChatSettings* settings = providers->chatProviders().settings();
    for (auto signal : {&ChatSettings::messageFilterChanged, &ChatSettings::messageFilterOffChatsChanged,
                        &ChatSettings::showIgnoredMessagesChanged})
        connect(settings, signal, this, &FeedFilterModel::_reread);
    connect(environment, &ChatEnvironment::directoryChanged, this, &FeedFilterModel::_reread);
    _reread();

    connect(&providers->settingValues(), &SettingValues::mentionColorChanged, this, &FeedFilterModel::_rereadMention);
    connect(&providers->liveSources(), &LiveSources::ownNodeNumChanged, this, &FeedFilterModel::_rereadMention);
    connect(environment, &ChatEnvironment::directoryChanged, this, &FeedFilterModel::_rereadMention);
    _rereadMention();
}

void FeedFilterModel::_rereadMention() {
    ProviderContainer* providers = ChatEnvironment::providers();
    ChatEnvironment* environment = ChatEnvironment::current();
    if (!providers || !environment) return;
    MentionRule rule;
    rule.colorKey = providers->settingValues().mentionColorKey();
    rule.ownNum = providers->liveSources().ownNodeNum();
    if (rule.ownNum)
        if (const std::optional<Node> own = environment->node(*rule.ownNum)) rule.ownShortName = own->shortName;
    if (rule.colorKey == _mention.colorKey && rule.ownNum == _mention.ownNum &&
        rule.ownShortName == _mention.ownShortName)
        return;
    _mention = std::move(rule);
    emit mentionChanged();
}

void FeedFilterModel::_reread() {
    if (!_programRules) return;
    ProviderContainer* providers = ChatEnvironment::providers();
    ChatEnvironment* environment = ChatEnvironment::current();
    if (!providers || !environment) return;
    ChatSettings* settings = providers->chatProviders().settings();
    Rules rules;
    rules.filter = MessageFilter(settings->messageFilterOn(), settings->messageFilterWords());
    rules.disabledHere = _feed && settings->messageFilterOffChatList().contains(_feed->chatId());
    rules.showIgnored = settings->showIgnoredMessages();
    for (const Node& node : environment->nodes())
        if (node.isIgnored) rules.ignoredNodes.insert(node.num);
    _applyRules(std::move(rules));
}

void FeedFilterModel::_applyRules(Rules rules) {
    // Rows that stay may change between shown, filtered and collapsed.
    const bool marksMove = rules.showIgnored != _rules.showIgnored || rules.ignoredNodes != _rules.ignoredNodes ||
                           rules.disabledHere != _rules.disabledHere ||
                           rules.filter.enabled() != _rules.filter.enabled() ||
                           rules.filter.patterns() != _rules.filter.patterns();
    _rules = std::move(rules);
    _packetsKnown = false;
    invalidateFilter();
    if (marksMove && rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {FilteredRole, CollapsedRole});
    emit rulesChanged();
    emit filteredCountChanged();
}

void FeedFilterModel::setFeed(ChatFeedModel* feed) {
    if (feed == _feed) return;
    if (_feed) disconnect(_feed, nullptr, this, nullptr);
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
    }
    setSourceModel(feed);
    _reread();
    emit feedChanged();
    emit filteredCountChanged();
}

void FeedFilterModel::setShowFiltered(bool show) {
    if (show == _showFiltered) return;
    _showFiltered = show;
    _packetsKnown = false;
    invalidateFilter();
    emit rulesChanged();
}

void FeedFilterModel::setRules(Rules rules) {
    _programRules = false;
    _applyRules(std::move(rules));
}

FeedFilterModel::Verdict FeedFilterModel::_verdict(int sourceRow) const {
    if (!_feed || sourceRow < 0 || sourceRow >= _feed->rowCount()) return Verdict::show;
    const Message& message = _feed->rows().at(sourceRow);
    if (message.isOutgoing) return Verdict::show;
    if (_rules.ignoredNodes.contains(message.fromNum)) {
        // Shown collapsed when asked for; reactions of ignored nodes never.
        if (!_rules.showIgnored || isReaction(message)) return Verdict::drop;
        return Verdict::collapsed;
    }
    if (_rules.filter.hides(message.body, _rules.disabledHere))
        return _showFiltered ? Verdict::filtered : Verdict::drop;
    return Verdict::show;
}

bool FeedFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (_verdict(sourceRow) == Verdict::drop) return false;
    // A reaction is drawn on the message it answers.
    return !isReaction(_feed->rows().at(sourceRow));
}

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
    if (role == FilteredRole) return _verdict(mapToSource(index).row()) == Verdict::filtered;
    if (role == CollapsedRole) return _verdict(mapToSource(index).row()) == Verdict::collapsed;
    if (role == ReactionRole) {
        const int sourceRow = mapToSource(index).row();
        return _feed && sourceRow >= 0 && sourceRow < _feed->rowCount() && isReaction(_feed->rows().at(sourceRow));
    }
    return QSortFilterProxyModel::data(index, role);
}

QHash<int, QByteArray> FeedFilterModel::roleNames() const {
    QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
    names.insert(FilteredRole, "filtered");
    names.insert(CollapsedRole, "collapsed");
    names.insert(ReactionRole, "reaction");
    return names;
}

QVariantMap FeedFilterModel::bubble(int row, bool highlighted) const {
    if (!_feed || row < 0 || row >= rowCount()) return {};
    const Message& message = messageAt(row);
    // Rows run newest first.
    const Message* older = row + 1 < rowCount() ? &messageAt(row + 1) : nullptr;
    const Message* newer = row > 0 ? &messageAt(row - 1) : nullptr;
    const bool withOlder = older && sameBubbleGroup(*older, message);
    const bool withNewer = newer && sameBubbleGroup(message, *newer);
    const BubblePos pos = withOlder ? (withNewer ? BubblePos::middle : BubblePos::last)
                                    : (withNewer ? BubblePos::first : BubblePos::single);
    // Incoming messages addressed to the user take the mention colour, unless it is off.
    bool mention = false;
    if (!message.isOutgoing && !_mention.colorKey.isEmpty()) {
        const Message* answered = nullptr;
        if (message.replyId && *message.replyId > 0) {
            const auto found = _packetRows().constFind(*message.replyId);
            if (found != _packetRows().constEnd()) answered = &_feed->rows().at(found.value());
        }
        mention = addressedToMe(message, answered, _mention.ownNum, _mention.ownShortName);
    }
    return bubbleFacts(BubbleInput{message, pos, highlighted, mention, _mirrorOn}).toVariant();
}

const Message& FeedFilterModel::messageAt(int row) const { return _feed->rows().at(mapToSource(index(row, 0)).row()); }

void FeedFilterModel::setEntryMark(const QDateTime& mark) {
    if (mark == _entryMark && mark.isValid() == _entryMark.isValid()) return;
    _entryMark = mark;
    _dividerRow = -2;
    _placeDivider();
}

void FeedFilterModel::_sourceChanged() {
    _packetsKnown = false;
    // Reactions are no rows here: the chips follow the feed itself.
    _reactionsMoved();
    emit filteredCountChanged();
}

void FeedFilterModel::_placeDivider() {
    int row = -1;
    if (_feed && _entryMark.isValid()) {
        // Only the messages after the mark matter: the walk stops at the first one before it.
        QList<Message> later;
        for (int r = 0; r < rowCount(); ++r) {
            const Message& message = messageAt(r);
            if (!(message.rxTime > _entryMark)) break;
            later.append(message);
        }
        if (const std::optional<qsizetype> index = firstUnreadIndex(later, _entryMark)) row = int(*index);
    }
    if (row == _dividerRow) return;
    _dividerRow = row;
    emit dividerChanged();
}

bool FeedFilterModel::startsDay(int row) const {
    if (!_feed || row < 0 || row >= rowCount()) return false;
    return row + 1 == rowCount() || !sameDay(messageAt(row).rxTime, messageAt(row + 1).rxTime);
}

QString FeedFilterModel::dayLabel(int row) const {
    if (!_feed || row < 0 || row >= rowCount()) return {};
    return ::dayLabel(messageAt(row).rxTime, QDateTime::currentDateTime());
}

QDateTime FeedFilterModel::readMark(int row) const {
    if (!_feed || row < 0) return {};
    if (row == 0) {
        for (int r = 0; r < _feed->rowCount(); ++r) {
            const Message& message = _feed->rows().at(r);
            if (!message.isOutgoing && _verdict(r) != Verdict::drop) return message.rxTime;
        }
        return {};
    }
    for (int r = row; r < rowCount(); ++r) {
        const Message& message = messageAt(r);
        if (!message.isOutgoing) return message.rxTime;
    }
    return {};
}

int FeedFilterModel::rowOfPacket(double packetId) const {
    const qint64 id = qint64(packetId);
    if (id <= 0) return -1;
    for (int r = 0; r < rowCount(); ++r)
        if (messageAt(r).packetId == id) return r;
    return -1;
}

const QHash<qint64, int>& FeedFilterModel::_packetRows() const {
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

QVariantMap FeedFilterModel::quote(int row) const {
    if (!_feed || row < 0 || row >= rowCount()) return {};
    const Message& message = messageAt(row);
    if (!message.replyId) return {};
    QVariantMap quote{{QStringLiteral("replyId"), double(*message.replyId)}, {QStringLiteral("loaded"), false}};
    const auto found = _packetRows().constFind(*message.replyId);
    if (found != _packetRows().constEnd()) {
        const Message& answered = _feed->rows().at(found.value());
        quote.insert(QStringLiteral("loaded"), true);
        quote.insert(QStringLiteral("fromNum"), double(answered.fromNum));
        quote.insert(QStringLiteral("body"), answered.body);
    }
    return quote;
}

void FeedFilterModel::_reactionsMoved() {
    _split.reset();
    ++_reactionRevision;
    emit reactionsChanged();
}

QList<ReactionGroup> FeedFilterModel::reactionGroups(qint64 packetId) const {
    if (!_feed) return {};
    if (!_split) {
        // The reactions the filters let through (they are no rows here); the messages
        // themselves stay in the feed.
        FeedSplit split;
        const QList<Message>& rows = _feed->rows();
        for (int sourceRow = 0; sourceRow < int(rows.size()); ++sourceRow)
            if (isReaction(rows.at(sourceRow)) && _verdict(sourceRow) != Verdict::drop) split.add(rows.at(sourceRow));
        _split = std::move(split);
    }
    return _split->groupsOf(packetId);
}

QVariantList FeedFilterModel::reactionChips(double packetId) const {
    QVariantList chips;
    for (const ReactionChip& chip : ::reactionChips(reactionGroups(qint64(packetId))))
        chips.append(QVariantMap{{QStringLiteral("emoji"), chip.emoji},
                                 {QStringLiteral("count"), chip.count},
                                 {QStringLiteral("countText"), chip.countText},
                                 {QStringLiteral("accessibleName"), chip.accessibleName}});
    return chips;
}

QVariantMap FeedFilterModel::reactionSheet(double packetId, const QString& emoji, double screenHeight) const {
    ChatEnvironment* environment = ChatEnvironment::current();
    ProviderContainer* providers = ChatEnvironment::providers();
    const bool mirror = providers && providers->mirrorActiveProvider();
    return ReactionSheetRules::sheet(reactionGroups(qint64(packetId)), emoji, screenHeight, mirror,
                                     [environment](quint32 num) -> std::optional<Node> {
                                         return environment ? environment->node(num) : std::nullopt;
                                     });
}
