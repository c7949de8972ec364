#include "chat/ui/feed_filter_model.h"

#include "chat/ui/addressed_to_me.h"
#include "chat/ui/bubble_facts.h"

#include "app/provider_container.h"
#include "chat/chat_feed_model.h"
#include "chat/chat_providers.h"
#include "chat/chat_settings.h"
#include "chat/ui/chat_environment.h"
#include "settings/setting_values.h"
#include "store/live_sources.h"

FeedFilterModel::FeedFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setDynamicSortFilter(true);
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
    _rules = std::move(rules);
    invalidateFilter();
    emit rulesChanged();
}

void FeedFilterModel::setFeed(ChatFeedModel* feed) {
    if (feed == _feed) return;
    _feed = feed;
    setSourceModel(feed);
    _reread();
    emit feedChanged();
}

void FeedFilterModel::setShowFiltered(bool show) {
    if (show == _showFiltered) return;
    _showFiltered = show;
    invalidateFilter();
    emit rulesChanged();
}

void FeedFilterModel::setRules(Rules rules) {
    _programRules = false;
    _rules = std::move(rules);
    invalidateFilter();
    emit rulesChanged();
}

FeedFilterModel::Verdict FeedFilterModel::_verdict(int sourceRow) const {
    if (!_feed || sourceRow < 0 || sourceRow >= _feed->rowCount()) return Verdict::show;
    const Message& message = _feed->rows().at(sourceRow);
    if (message.isOutgoing) return Verdict::show;
    if (_rules.ignoredNodes.contains(message.fromNum)) {
        // Shown collapsed when asked for; reactions of ignored nodes never.
        if (!_rules.showIgnored || isReaction(message)) return Verdict::drop;
        return Verdict::mark;
    }
    if (_rules.filter.hides(message.body, _rules.disabledHere)) return _showFiltered ? Verdict::mark : Verdict::drop;
    return Verdict::show;
}

bool FeedFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    return _verdict(sourceRow) != Verdict::drop;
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
    if (role == HiddenMarkRole) return _verdict(mapToSource(index).row()) == Verdict::mark;
    if (role == ReactionRole) {
        const int sourceRow = mapToSource(index).row();
        return _feed && sourceRow >= 0 && sourceRow < _feed->rowCount() && isReaction(_feed->rows().at(sourceRow));
    }
    return QSortFilterProxyModel::data(index, role);
}

QHash<int, QByteArray> FeedFilterModel::roleNames() const {
    QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
    names.insert(HiddenMarkRole, "hiddenMark");
    names.insert(ReactionRole, "reaction");
    return names;
}

QVariantMap FeedFilterModel::bubble(int row, bool highlighted) const {
    if (!_feed || row < 0 || row >= rowCount()) return {};
    const auto messageAt = [this](int r) -> const Message& { return _feed->rows().at(mapToSource(index(r, 0)).row()); };
    const Message& message = messageAt(row);
    // Rows run newest first; reactions are drawn on their message, not between bubbles.
    const auto neighbour = [&](int step) -> const Message* {
        for (int r = row + step; r >= 0 && r < rowCount(); r += step) {
            const Message& m = messageAt(r);
            if (!isReaction(m)) return &m;
        }
        return nullptr;
    };
    const Message* older = neighbour(1);
    const Message* newer = neighbour(-1);
    const bool withOlder = older && sameBubbleGroup(*older, message);
    const bool withNewer = newer && sameBubbleGroup(message, *newer);
    const BubblePos pos = withOlder ? (withNewer ? BubblePos::middle : BubblePos::last)
                                    : (withNewer ? BubblePos::first : BubblePos::single);
    // Incoming messages addressed to the user take the mention colour, unless it is off.
    bool mention = false;
    if (!message.isOutgoing && !_mention.colorKey.isEmpty()) {
        const int answeredRow = message.replyId && *message.replyId > 0 ? _feed->rowOfPacket(*message.replyId) : -1;
        const Message* answered = answeredRow >= 0 ? &_feed->rows().at(answeredRow) : nullptr;
        mention = addressedToMe(message, answered, _mention.ownNum, _mention.ownShortName);
    }
    return bubbleFacts(BubbleInput{message, pos, highlighted, mention, _mirrorOn}).toVariant();
}

void FeedFilterModel::_reactionsMoved() {
    _split.reset();
    ++_reactionRevision;
    emit reactionsChanged();
}

QList<ReactionGroup> FeedFilterModel::reactionGroups(qint64 packetId) const {
    if (!_feed) return {};
    if (!_split) {
        QList<Message> shown;
        shown.reserve(rowCount());
        for (int row = 0; row < rowCount(); ++row) {
            const int sourceRow = mapToSource(index(row, 0)).row();
            if (sourceRow >= 0 && sourceRow < _feed->rowCount()) shown.append(_feed->rows().at(sourceRow));
        }
        _split = splitFeed(shown);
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
