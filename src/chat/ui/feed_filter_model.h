#pragma once

#include "kit/context_link.h"

#include "chat/bubble_groups.h"
#include "chat/message_filter.h"
#include "chat/reactions.h"
#include "chat/ui/bubble_facts.h"
#include "chat/ui/bubble_row.h"
#include "chat/ui/reaction_sheet.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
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

class ChatContext;

// The feed as the conversation shows it: messages of ignored nodes and those the word filter
// hides are left out, or kept and marked while they are asked for (`collapsed`: an ignored
// node's message, drawn folded; `filtered`: one the word filter matched). A change of
// the rules removes and inserts rows; it never resets the list.
//
// Reactions (replies that carry one emoji) are no rows of their own: they belong to the message
// they answer, and one whose message is not loaded is not shown at all. The rows are thus the
// messages the list draws, newest first, and the list's rules (the unread divider, day chips,
// how far the read mark moves, the quoted message) are answered over them.
//
// Each row carries what its bubble draws as roles: its facts (`BubbleFacts`, its place in its
// group among the rows around it), the quote, the reaction chips, the day chip, the sender's
// name and the width of its widest text line. A change tells exactly the rows it alters: a
// delivery mark its row, a reaction the row it answers, a new or removed row the neighbours whose
// group or day chip it changed, a loaded message the rows that quote it.
class FeedFilterModel : public QSortFilterProxyModel, public ContextLink<ChatContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(ChatFeedModel* feed READ feed WRITE setFeed NOTIFY feedChanged)
    Q_PROPERTY(bool showFiltered READ showFiltered WRITE setShowFiltered NOTIFY rulesChanged)
    Q_PROPERTY(int filteredCount READ filteredCount NOTIFY filteredCountChanged)
    // The read mark as the chat was entered (invalid: none, or not entered yet) and the row the
    // "Новые сообщения" divider stands above (-1: none).
    Q_PROPERTY(QDateTime entryMark READ entryMark WRITE setEntryMark NOTIFY dividerChanged)
    Q_PROPERTY(int dividerRow READ dividerRow NOTIFY dividerChanged)
    // The accent key of the mention colour ("" when mentions are not highlighted).
    Q_PROPERTY(QString mentionColor READ mentionColor NOTIFY mentionChanged)
    // The message drawn highlighted (a jump's target; 0 for none).
    Q_PROPERTY(double highlightedPacket READ highlightedPacket WRITE setHighlightedPacket NOTIFY highlightChanged)
    // The font of the message text: the widest line of each body is measured in it.
    Q_PROPERTY(QFont bodyFont READ bodyFont WRITE setBodyFont NOTIFY bodyFontChanged)

public:
    static constexpr int FilteredRole = Qt::UserRole + 200;
    static constexpr int CollapsedRole = Qt::UserRole + 202;
    // A reply that is a reaction (isReaction): drawn as a chip under the message it answers.
    static constexpr int ReactionRole = Qt::UserRole + 201;
    // What the bubble of a row draws.
    enum BubbleRole {
        FactsRole = Qt::UserRole + 210,  // BubbleFacts
        QuoteRole,                       // BubbleQuote
        ReactionsRole,                   // the chips (see reactionChips)
        StartsDayRole,                   // a day chip above the row
        DayLabelRole,                    // its text ("" without a chip)
        AuthorRole,                      // the sender's name
        BodyWidthRole,                   // the widest line of the body in `bodyFont`, rounded up, + 2
        LinksRole,                       // the body holds a web link (drawn as one; pictures are among them)
    };

    struct Rules {
        MessageFilter filter;
        bool disabledHere = false;
        bool showIgnored = false;
        QSet<qint64> ignoredNodes;
    };

    // Over the context of the chat screens: the rules follow the settings and the node rows.
    explicit FeedFilterModel(ChatContext* context = nullptr, QObject* parent = nullptr);

    ChatFeedModel* feed() const { return _feed; }
    void setFeed(ChatFeedModel* feed);
    bool showFiltered() const { return _showFiltered; }
    void setShowFiltered(bool show);
    // Messages of the loaded feed that the word filter matches.
    int filteredCount() const;

    // The bubble facts of a shown row: its place in its group among the shown messages around it
    // (reactions do not count), highlighted while it is the highlighted packet.
    BubbleFacts bubble(int row) const;
    // Everything the delegate of a shown row draws, in one value.
    BubbleRow rowValue(int row) const;
    double highlightedPacket() const { return double(_highlighted); }
    void setHighlightedPacket(double packetId);
    const QFont& bodyFont() const { return _bodyFont; }
    void setBodyFont(const QFont& font);
    // Whether the mirror service is in use (the footer's NET/TX marks and the gateway chip). In the
    // program it follows the mirror's on/off state; a change redraws every row's facts.
    bool mirrorOn() const { return _mirrorOn; }
    void setMirrorOn(bool on);

    const QDateTime& entryMark() const { return _entryMark; }
    void setEntryMark(const QDateTime& mark);
    int dividerRow() const { return _dividerRow; }
    // The message of a shown row.
    const Message& messageAt(int row) const;
    // A day chip goes above this row: the oldest row, or the next older one is of another day.
    bool startsDay(int row) const;
    // The chip's text for the row's day, seen now.
    QString dayLabel(int row) const;
    // How far the read mark moves when this row is the newest one on screen: for row 0 the
    // newest incoming message of the chat (reactions included), else the newest incoming one at
    // or above the row. Invalid for none.
    Q_INVOKABLE QDateTime readMark(int row) const;
    // The first row of the message with that packet id; -1 when it is not shown.
    Q_INVOKABLE int rowOfPacket(double packetId) const;
    // The message a reply answers, when it is loaded; not `shown` for a row that answers nothing.
    BubbleQuote quote(int row) const;
    // The reactions among the shown rows that answer the message, grouped. A reaction whose
    // message is not loaded belongs to no bubble and is not shown at all.
    QList<ReactionGroup> reactionGroups(qint64 packetId) const;
    // The chips under the message's bubble (each "emoji", "count", "countText", "accessibleName").
    QVariantList reactionChips(double packetId) const;
    // The reactions sheet of the message opened on the tapped emoji (see ReactionSheetRules::sheet).
    ReactionSheetContent reactionSheet(qint64 packetId, const QString& emoji, double screenHeight) const;
    const QString& mentionColor() const { return _mention.colorKey; }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void feedChanged();
    void rulesChanged();
    // The rules or the feed's rows changed: the count may have (it is counted when read).
    void filteredCountChanged();
    void dividerChanged();
    void mentionChanged();
    void highlightChanged();
    void bodyFontChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    void contextSet() override;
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
    void _reread();
    void _sourceChanged();
    void _placeDivider();
    const QHash<qint64, int>& _packetRows() const;
    void _rereadMention();
    // Row-level changes: what a change of the feed alters in the rows around it.
    struct Shape {
        BubblePos pos = BubblePos::single;
        bool startsDay = false;
        bool operator==(const Shape& other) const = default;
    };
    // The place of a message between its older and newer neighbours (null: none).
    static BubblePos _posBetween(const Message& message, const Message* older, const Message* newer);
    Shape _shapeOf(int row) const;
    // The nearest shown row at or above (towards the newest) / at or below a feed row; -1 for none.
    int _shownAtOrAbove(int sourceRow) const;
    int _shownAtOrBelow(int sourceRow) const;
    void _feedAboutToInsert(int first);
    void _feedAboutToRemove(int first, int last);
    void _feedInserted(int first, int last);
    void _feedRemoved(int first, int last);
    void _feedDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    // Tells the remembered neighbours whose shape changed, then the rows a reaction or a quoted
    // message of the change belongs to.
    void _tellNeighbours(int shift);
    void _tellPackets(const QSet<qint64>& reactionTargets, const QSet<qint64>& quoted);
    void _tellRow(int row, const QList<int>& roles);
    void _tellAll(const QList<int>& roles);
    QString _authorOf(qint64 nodeNum) const;
    // The widest line of a body in `bodyFont`, rounded up, + 2; measured once per text.
    qreal _bodyWidth(const QString& body) const;
    static bool _holdsLinks(const QString& body);

    QPointer<ChatFeedModel> _feed;
    bool _showFiltered = false;
    MentionRule _mention;
    bool _mirrorOn = false;
    Rules _rules;
    QDateTime _entryMark;
    int _dividerRow = -1;
    // Source rows of the messages by packet id (reactions included), made when first asked.
    mutable QHash<qint64, int> _packets;
    mutable bool _packetsKnown = false;
    qint64 _highlighted = 0;
    QFont _bodyFont;
    mutable std::optional<QFontMetricsF> _bodyMetrics;
    mutable QHash<QString, qreal> _bodyWidths;
    // The shown neighbours of a coming change, as feed rows before it, with their shapes.
    struct Remembered {
        int sourceRow = -1;
        bool older = false;  // at or after the change (shifts with it)
        Shape shape;
    };
    QList<Remembered> _remembered;
    QSet<qint64> _leavingTargets;  // what the rows about to be removed answer or are
    QSet<qint64> _leavingPackets;
    // The shown rows split into bubbles and reactions; made when first asked for.
    mutable std::optional<FeedSplit> _split;
};
