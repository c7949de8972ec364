// What the reaction chips under a bubble and the reactions sheet show, decided without drawing:
// the chips' texts, the sheet's tabs and the tab it opens on, the height of its list and the
// texts of one reaction's row.
#pragma once

#include "chat/reactions.h"
#include "store/tables/node.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The feed as the list draws it: the messages shown as bubbles, in order, and the reactions
// filed under the packet id they answer (oldest first). A reaction to a message that is not
// loaded belongs to no bubble and is not drawn at all.
struct FeedSplit {
    QList<Message> displayed;
    QHash<qint64, QList<Message>> reactions;

    // Files a message as a bubble, or a reaction under the packet it answers.
    void add(const Message& message);
    QList<ReactionGroup> groupsOf(qint64 packetId) const;
};
FeedSplit splitFeed(const QList<Message>& messages);

// One chip under a bubble: the emoji, its count shown only above one, and what a screen reader
// says ("👍: 3. Показать, кто поставил").
struct ReactionChip {
    QString emoji;
    int count = 0;
    QString countText;
    QString accessibleName;

    bool operator==(const ReactionChip& other) const = default;
};
QList<ReactionChip> reactionChips(const QList<ReactionGroup>& groups);

// One tab of the sheet: "Все" with every reaction oldest first, or one emoji with its group's.
struct ReactionTab {
    QString label;
    QList<Message> reactions;

    // The tab bar's text: label, a blank and the count ("Все 4", "👍 3").
    QString title() const;
};

// One row of the sheet: who sent the reaction (node number, short name for the avatar), the
// row's two lines, its emoji, and the gateway chip of a mirrored reaction (shown only while the
// mirror is active).
struct ReactionSheetRow {
    qint64 nodeNum = 0;
    QString shortName;
    QString title;
    QString subtitle;
    QString emoji;
    bool relayChip = false;
    qint64 relayCount = 0;
    qint64 mirrorId = 0;

    bool operator==(const ReactionSheetRow& other) const = default;
};

// One tab as the sheet shows it: its label, its tab bar text and its rows.
struct ReactionSheetTab {
    QString label;
    QString title;
    QList<ReactionSheetRow> rows;

    bool operator==(const ReactionSheetTab& other) const = default;
};

// The whole sheet of a message: its tabs, the tab it opens on, the height of the box of the tabs'
// pages, whether the rows end with their emoji rather than a chevron, and the title line of a
// sheet with a single tab (empty otherwise).
struct ReactionSheetContent {
    QList<ReactionSheetTab> tabs;
    int initialTab = 0;
    double listHeight = 0;
    bool showEmoji = false;
    QString singleTitle;

    bool operator==(const ReactionSheetContent& other) const = default;
};

class ReactionSheetRules {
public:
    static constexpr int rowHeight = 72;
    static constexpr int listPadding = 16;
    static constexpr double maxScreenShare = 0.6;

    // With more than one group "Все" and then one tab per group; with one group just its tab.
    static QList<ReactionTab> tabs(const QList<ReactionGroup>& groups);
    // The tab the sheet opens on: the tapped emoji's tab (after "Все" when there is one); the
    // first tab when the emoji is no longer among the groups.
    static int initialTab(const QList<ReactionGroup>& groups, const QString& tappedEmoji);
    // The height of the box of the tabs' pages: the rows of the largest tab at 72 px and 16 px
    // below them, at most 60 % of the screen's height (a list scrolls beyond). Every tab has this
    // box, so the sheet keeps its height as the tab changes.
    static double listHeight(const QList<ReactionTab>& tabs, double screenHeight);

    struct RowText {
        QString title;
        QString subtitle;
    };
    // The row of one reaction: the sender's long name (its node id without a row or a long
    // name) and below it the node id (unless already the title), the local time "HH:mm" and
    // the reaction's source, joined with " · ".
    static RowText rowText(const Message& reaction, const std::optional<Node>& sender);

    // The whole sheet for the page; a row's gateway chip only while the mirror is active.
    static ReactionSheetContent sheet(const QList<ReactionGroup>& groups, const QString& tappedEmoji,
                                      double screenHeight, bool mirrorActive,
                                      const std::function<std::optional<Node>(quint32)>& nodeOf);
};
