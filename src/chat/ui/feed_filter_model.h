#pragma once

#include "chat/message_filter.h"
#include "chat/reactions.h"
#include "chat/ui/reaction_sheet.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "chat/chat_feed_model.h"
class ChatSettings;

// The feed as the conversation shows it: messages of ignored nodes and those the word filter
// hides are left out, or kept and marked while they are asked for (`collapsed`: an ignored
// node's message, drawn folded; `filtered`: one the word filter matched). A change of
// the rules removes and inserts rows; it never resets the list.
//
// Reactions (replies that carry one emoji) are no rows of their own: they belong to the message
// they answer, and one whose message is not loaded is not shown at all. The rows are thus the
// messages the list draws, newest first, and the list's rules (the unread divider, day chips,
// how far the read mark moves, the quoted message) are answered over them.
class FeedFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChatFeedModel* feed READ feed WRITE setFeed NOTIFY feedChanged)
    Q_PROPERTY(bool showFiltered READ showFiltered WRITE setShowFiltered NOTIFY rulesChanged)
    Q_PROPERTY(int filteredCount READ filteredCount NOTIFY filteredCountChanged)
    // The read mark as the chat was entered (invalid: none, or not entered yet) and the row the
    // "Новые сообщения" divider stands above (-1: none).
    Q_PROPERTY(QDateTime entryMark READ entryMark WRITE setEntryMark NOTIFY dividerChanged)
    Q_PROPERTY(int dividerRow READ dividerRow NOTIFY dividerChanged)
    Q_PROPERTY(int reactionRevision READ reactionRevision NOTIFY reactionsChanged)
    // The accent key of the mention colour ("" when mentions are not highlighted); bubbles
    // re-read their facts when it or the own node changes.
    Q_PROPERTY(QString mentionColor READ mentionColor NOTIFY mentionChanged)

public:
    static constexpr int FilteredRole = Qt::UserRole + 200;
    static constexpr int CollapsedRole = Qt::UserRole + 202;
    // A reply that is a reaction (isReaction): drawn as a chip under the message it answers.
    static constexpr int ReactionRole = Qt::UserRole + 201;

    struct Rules {
        MessageFilter filter;
        bool disabledHere = false;
        bool showIgnored = false;
        QSet<qint64> ignoredNodes;
    };

    explicit FeedFilterModel(QObject* parent = nullptr);

    ChatFeedModel* feed() const { return _feed; }
    void setFeed(ChatFeedModel* feed);
    bool showFiltered() const { return _showFiltered; }
    void setShowFiltered(bool show);
    // The rules as given (tests); the program's come from the settings and node rows.
    void setRules(Rules rules);
    // Messages of the loaded feed that the word filter matches.
    int filteredCount() const;

    // The bubble facts of a shown row (see BubbleFacts::toVariant): its place in its group among
    // the shown messages around it (reactions do not count), highlighted or not.
    Q_INVOKABLE QVariantMap bubble(int row, bool highlighted) const;
    // Whether the mirror service is in use (the footer's NET/TX marks and the gateway chip).
    void setMirrorOn(bool on) { _mirrorOn = on; }

    const QDateTime& entryMark() const { return _entryMark; }
    void setEntryMark(const QDateTime& mark);
    int dividerRow() const { return _dividerRow; }
    // The message of a shown row.
    const Message& messageAt(int row) const;
    // A day chip goes above this row: the oldest row, or the next older one is of another day.
    Q_INVOKABLE bool startsDay(int row) const;
    // The chip's text for the row's day, seen now.
    Q_INVOKABLE QString dayLabel(int row) const;
    // How far the read mark moves when this row is the newest one on screen: for row 0 the
    // newest incoming message of the chat (reactions included), else the newest incoming one at
    // or above the row. Invalid for none.
    Q_INVOKABLE QDateTime readMark(int row) const;
    // The first row of the message with that packet id; -1 when it is not shown.
    Q_INVOKABLE int rowOfPacket(double packetId) const;
    // The message a reply answers, when it is loaded: `replyId`, `loaded`, its `fromNum` and
    // `body`. Empty for a row that answers nothing.
    Q_INVOKABLE QVariantMap quote(int row) const;
    // The reactions among the shown rows that answer the message, grouped. A reaction whose
    // message is not loaded belongs to no bubble and is not shown at all.
    QList<ReactionGroup> reactionGroups(qint64 packetId) const;
    // The chips under the message's bubble (each "emoji", "count", "countText", "accessibleName").
    Q_INVOKABLE QVariantList reactionChips(double packetId) const;
    // The reactions sheet of the message opened on the tapped emoji (see ReactionSheetRules::sheet).
    Q_INVOKABLE QVariantMap reactionSheet(double packetId, const QString& emoji, double screenHeight) const;
    // Counts up whenever the shown rows change: the chips are read again.
    int reactionRevision() const { return _reactionRevision; }
    const QString& mentionColor() const { return _mention.colorKey; }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void feedChanged();
    void rulesChanged();
    // The rules or the feed's rows changed: the count may have (it is counted when read).
    void filteredCountChanged();
    void dividerChanged();
    void reactionsChanged();
    void mentionChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    enum class Verdict { show, filtered, collapsed, drop };
    void _applyRules(Rules rules);
    // Who the user is and how mentions show: from the settings, the radio's own node number
    // and its node row.
    struct MentionRule {
        QString colorKey;  // "" when mentions are not highlighted
        std::optional<quint32> ownNum;
        QString ownShortName;
    };
    Verdict _verdict(int sourceRow) const;
    void _followProgram();
    void _reread();
    void _sourceChanged();
    void _placeDivider();
    const QHash<qint64, int>& _packetRows() const;
    void _reactionsMoved();
    void _rereadMention();

    QPointer<ChatFeedModel> _feed;
    bool _showFiltered = false;
    bool _programRules = true;
    MentionRule _mention;
    bool _mirrorOn = false;
    Rules _rules;
    QDateTime _entryMark;
    int _dividerRow = -1;
    // Source rows of the messages by packet id (reactions included), made when first asked.
    mutable QHash<qint64, int> _packets;
    mutable bool _packetsKnown = false;
    int _reactionRevision = 0;
    // The shown rows split into bubbles and reactions; made when first asked for.
    mutable std::optional<FeedSplit> _split;
};
