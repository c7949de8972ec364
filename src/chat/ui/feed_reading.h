// What the message list shows counts as read, and where the chat is left is kept: the list's
// reading of its own view, in C++, so that placing or moving the list runs no script.
#pragma once

#include "chat/chat_feed_model.h"
#include "chat/ui/conversation_controller.h"
#include "chat/ui/feed_filter_model.h"
#include "chat/ui/feed_scroll.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

// The newest message at least partly on screen moves the conversation's read mark, which only
// moves forward: the list reports when it stops moving, and once an event-loop pass after it
// moved or its rows arrived, left or changed. Moving, the place the chat is left follows (the
// newest message on screen and the distance below it, kept by FeedScroll), and near the oldest
// loaded message the next page loads. It also finds the rows built at the view's edges and
// brings a row into view for the list's scrolling.
class FeedReading : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The message list (MessageList): a ListView with the properties topY and bottomY.
    Q_PROPERTY(QQuickItem* list READ list WRITE setList NOTIFY listChanged)
    Q_PROPERTY(FeedFilterModel* shownFeed READ shownFeed WRITE setShownFeed NOTIFY shownFeedChanged)
    Q_PROPERTY(FeedScroll* scroller READ scroller WRITE setScroller NOTIFY scrollerChanged)
    Q_PROPERTY(ChatFeedModel* feed READ feed WRITE setFeed NOTIFY feedChanged)
    Q_PROPERTY(ConversationController* conversation READ conversation WRITE setConversation NOTIFY conversationChanged)
    // Placed once in the chat: what is on screen counts as read.
    Q_PROPERTY(bool reporting READ reporting WRITE setReporting NOTIFY reportingChanged)
    // Placed in the feed it shows now: moving keeps the place and loads older pages.
    Q_PROPERTY(bool following READ following WRITE setFollowing NOTIFY followingChanged)
    // Whether older messages can still load, and how many rows the feed returned before filters.
    Q_PROPERTY(bool canLoadMore READ canLoadMore WRITE setCanLoadMore NOTIFY canLoadMoreChanged)
    Q_PROPERTY(int feedCount READ feedCount WRITE setFeedCount NOTIFY feedCountChanged)

public:
    explicit FeedReading(QObject* parent = nullptr) : QObject(parent) {}

    QQuickItem* list() const { return _list; }
    void setList(QQuickItem* list);
    FeedFilterModel* shownFeed() const { return _shownFeed; }
    void setShownFeed(FeedFilterModel* shownFeed);
    FeedScroll* scroller() const { return _scroller; }
    void setScroller(FeedScroll* scroller);
    ChatFeedModel* feed() const { return _feed; }
    void setFeed(ChatFeedModel* feed);
    ConversationController* conversation() const { return _conversation; }
    void setConversation(ConversationController* conversation);
    bool reporting() const { return _reporting; }
    void setReporting(bool reporting);
    bool following() const { return _following; }
    void setFollowing(bool following);
    bool canLoadMore() const { return _canLoadMore; }
    void setCanLoadMore(bool canLoadMore);
    int feedCount() const { return _feedCount; }
    void setFeedCount(int feedCount);

    // The feed is ready and its chat is the conversation's, entered.
    bool entered() const;
    // The row at the bottom (newest) or top (oldest) edge of the view; -1 when none.
    Q_INVOKABLE int builtRow(bool newest) const;
    // The newest message whose bubble is at least partly on screen; -1 for none.
    Q_INVOKABLE int newestOnScreen() const;
    Q_INVOKABLE void reportSeen();
    // reportSeen once the event loop comes back (once however often asked meanwhile).
    Q_INVOKABLE void reportSeenLater();
    Q_INVOKABLE void keepPlace();
    // The list moved (its contentY changed): the place follows, what shows counts as read once
    // the event loop comes back, and near the oldest loaded message the next page loads.
    Q_INVOKABLE void moved();
    // Brings row `index` among the built rows, the list moved a viewport at a time while it is
    // not (row heights are estimates until built), and gives the top edge that shows it at
    // `alignment` (0 bottom, 1 top, 0.5 centre); NaN when it is not reached.
    Q_INVOKABLE double reach(int index, double alignment);

signals:
    void listChanged();
    void shownFeedChanged();
    void scrollerChanged();
    void feedChanged();
    void conversationChanged();
    void reportingChanged();
    void followingChanged();
    void canLoadMoreChanged();
    void feedCountChanged();

private:
    // The list view's own properties and methods, found once for the list given.
    struct View {
        QMetaProperty contentY;
        QMetaProperty topY;
        QMetaProperty bottomY;
        QMetaProperty count;
        int indexAt = -1;
        int itemAtIndex = -1;
        int positionViewAtIndex = -1;
        int forceLayout = -1;
    };
    double _read(const QMetaProperty& property) const;
    double _contentY() const { return _read(_view.contentY); }
    int _count() const;
    int _indexAt(double x, double y) const;
    QQuickItem* _itemAt(int index) const;
    void _positionAt(int index, int mode);
    void _forceLayout();
    // The average height of the rows built in view; 0 when none is.
    double _builtRowHeight() const;

    QPointer<QQuickItem> _list;
    View _view;
    QPointer<FeedFilterModel> _shownFeed;
    QList<QMetaObject::Connection> _rowChanges;
    QPointer<FeedScroll> _scroller;
    QPointer<ChatFeedModel> _feed;
    QPointer<ConversationController> _conversation;
    bool _reporting = false;
    bool _following = false;
    bool _canLoadMore = false;
    int _feedCount = 0;
    bool _reportAsked = false;
};
