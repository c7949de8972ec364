/*
 * Separates reactions from the displayed messages and turns grouped reactions into chips and into
 * the tabs of a sheet. `splitFeed` files each reaction under the packet it replies to, and
 * `groupsOf` then gives the groups that the chips and the sheet are built from. `sheet` derives
 * its tabs, rows, first tab and height from the same groups, so the order of the groups must stay
 * the same throughout.
 */
#include "chat/ui/reaction_sheet.h"

#include "core/proto/node_id.h"

#include <algorithm>

void FeedSplit::add(const Message& message) {
    // The reply id is read unchecked, so `isReaction` must hold only for messages that have one.
    if (isReaction(message))
        reactions[*message.replyId].append(message);
    else
        displayed.append(message);
}

FeedSplit splitFeed(const QList<Message>& messages) {
    FeedSplit split;
    for (const Message& message : messages) split.add(message);
    return split;
}

QList<ReactionGroup> FeedSplit::groupsOf(qint64 packetId) const {
    const auto found = reactions.constFind(packetId);
    return found == reactions.constEnd() ? QList<ReactionGroup>() : groupReactions(*found);
}

QList<ReactionChip> reactionChips(const QList<ReactionGroup>& groups) {
    QList<ReactionChip> chips;
    for (const ReactionGroup& group : groups) {
        const int count = int(group.reactions.size());
        if (count == 0) continue;
        // A single reaction leaves the number text empty, three give "3"; the longer text names
        // the count in both cases.
        chips.append(
            {group.emoji, count, count > 1 ? QString::number(count) : QString(),
             group.emoji + QStringLiteral(": ") + QString::number(count) + QStringLiteral(". Показать, кто поставил")});
    }
    return chips;
}

QString ReactionTab::title() const { return label + QLatin1Char(' ') + QString::number(reactions.size()); }

QList<ReactionTab> ReactionSheetRules::tabs(const QList<ReactionGroup>& groups) {
    QList<ReactionTab> tabs;
    // With one group this tab would only repeat it. It must stay first, since `initialTab` counts
    // on that.
    if (groups.size() > 1) tabs.append({QStringLiteral("Все"), allReactions(groups)});
    for (const ReactionGroup& group : groups) tabs.append({group.emoji, group.reactions});
    return tabs;
}

int ReactionSheetRules::initialTab(const QList<ReactionGroup>& groups, const QString& tappedEmoji) {
    if (groups.size() <= 1) return 0;
    // For groups 👍 and ❤ the tabs are "Все", 👍, ❤: a tap on ❤ finds i = 1 and opens tab 2. An
    // emoji without a group opens tab 0.
    for (int i = 0; i < groups.size(); ++i)
        if (groups.at(i).emoji == tappedEmoji) return i + 1;
    return 0;
}

double ReactionSheetRules::listHeight(const QList<ReactionTab>& tabs, double screenHeight) {
    // The fullest tab sets one height for all of them, so it does not depend on the tab chosen;
    // the screen's share caps it.
    qsizetype largest = 0;
    for (const ReactionTab& tab : tabs) largest = std::max(largest, tab.reactions.size());
    const double wanted = double(largest) * rowHeight + listPadding;
    return std::max(0.0, std::min(wanted, screenHeight * maxScreenShare));
}

ReactionSheetRules::RowText ReactionSheetRules::rowText(const Message& reaction, const std::optional<Node>& sender) {
    const QString id = nodeIdString(quint64(reaction.fromNum));
    RowText text;
    text.title = sender && !sender->longName.isEmpty() ? sender->longName : id;
    QStringList parts;
    // The id joins the subtitle only when a long name took the title, so it is not shown twice.
    if (text.title != id) parts.append(id);
    parts.append(reaction.rxTime.toLocalTime().toString(QStringLiteral("HH:mm")));
    if (const std::optional<QString> source = reactionSource(reaction)) parts.append(*source);
    text.subtitle = parts.join(QStringLiteral(" · "));
    return text;
}

ReactionSheetContent ReactionSheetRules::sheet(const QList<ReactionGroup>& groups, const QString& tappedEmoji,
                                               double screenHeight, bool mirrorActive,
                                               const std::function<std::optional<Node>(quint32)>& nodeOf) {
    const QList<ReactionTab> all = tabs(groups);
    ReactionSheetContent content;
    for (const ReactionTab& tab : all) {
        ReactionSheetTab shown{tab.label, tab.title(), {}};
        for (const Message& reaction : tab.reactions) {
            // Without a lookup function each sender counts as unknown, and its row is titled by
            // the node id.
            const std::optional<Node> sender = nodeOf ? nodeOf(quint32(reaction.fromNum)) : std::nullopt;
            const RowText text = rowText(reaction, sender);
            ReactionSheetRow row;
            row.nodeNum = reaction.fromNum;
            row.shortName = sender ? sender->shortName : QString();
            row.title = text.title;
            row.subtitle = text.subtitle;
            row.emoji = reaction.body.trimmed();
            // The chip needs an active mirror, a mirror id and a count above 0; a row without a
            // mirror id carries 0.
            row.relayChip = mirrorActive && reaction.mirrorId && reaction.relayCount > 0;
            row.relayCount = reaction.relayCount;
            row.mirrorId = reaction.mirrorId.value_or(0);
            shown.rows.append(row);
        }
        content.tabs.append(shown);
    }
    content.initialTab = initialTab(groups, tappedEmoji);
    content.listHeight = listHeight(all, screenHeight);
    content.showEmoji = groups.size() > 1;
    // Set only for a lone group, for example "👍 3"; with several groups, or none, it stays empty.
    content.singleTitle = all.size() == 1 ? all.first().title() : QString();
    return content;
}
