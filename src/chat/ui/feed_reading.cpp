#include "chat/ui/feed_reading.h"

#include "chat/ui/feed_row.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// ListView.PositionMode (in the list, whose newest row stands at the bottom, the beginning is the
// bottom edge).
constexpr int positionBeginning = 0;
constexpr int positionCenter = 1;
constexpr int positionEnd = 2;

}  // namespace

void FeedReading::setList(QQuickItem* list) {
    if (list == _list) return;
    _list = list;
    _view = {};
    if (list) {
        const QMetaObject* type = list->metaObject();
        const auto property = [&](const char* name) {
            const QMetaProperty found = type->property(type->indexOfProperty(name));
            if (!found.isValid()) qWarning("FeedReading: the list has no property %s", name);
            return found;
        };
        const auto method = [&](const char* signature) {
            const int index = type->indexOfMethod(signature);
            if (index < 0) qWarning("FeedReading: the list has no method %s", signature);
            return index;
        };
        _view.contentY = property("contentY");
        _view.topY = property("topY");
        _view.bottomY = property("bottomY");
        _view.count = property("count");
        _view.indexAt = method("indexAt(qreal,qreal)");
        _view.itemAtIndex = method("itemAtIndex(int)");
        _view.positionViewAtIndex = method("positionViewAtIndex(int,int)");
        _view.forceLayout = method("forceLayout()");
    }
    emit listChanged();
}

void FeedReading::setShownFeed(FeedFilterModel* shownFeed) {
    if (shownFeed == _shownFeed) return;
    for (const QMetaObject::Connection& connection : std::as_const(_rowChanges)) disconnect(connection);
    _rowChanges.clear();
    _shownFeed = shownFeed;
    if (shownFeed) {
        const auto later = [this] { reportSeenLater(); };
        _rowChanges = {connect(shownFeed, &QAbstractItemModel::rowsInserted, this, later),
                       connect(shownFeed, &QAbstractItemModel::rowsRemoved, this, later),
                       connect(shownFeed, &QAbstractItemModel::dataChanged, this, later)};
    }
    emit shownFeedChanged();
}

void FeedReading::setScroller(FeedScroll* scroller) {
    if (scroller == _scroller) return;
    _scroller = scroller;
    emit scrollerChanged();
}

void FeedReading::setFeed(ChatFeedModel* feed) {
    if (feed == _feed) return;
    _feed = feed;
    emit feedChanged();
}

void FeedReading::setConversation(ConversationController* conversation) {
    if (conversation == _conversation) return;
    _conversation = conversation;
    emit conversationChanged();
}

void FeedReading::setReporting(bool reporting) {
    if (reporting == _reporting) return;
    _reporting = reporting;
    emit reportingChanged();
}

void FeedReading::setFollowing(bool following) {
    if (following == _following) return;
    _following = following;
    emit followingChanged();
}

void FeedReading::setCanLoadMore(bool canLoadMore) {
    if (canLoadMore == _canLoadMore) return;
    _canLoadMore = canLoadMore;
    emit canLoadMoreChanged();
}

void FeedReading::setFeedCount(int feedCount) {
    if (feedCount == _feedCount) return;
    _feedCount = feedCount;
    emit feedCountChanged();
}

double FeedReading::_read(const QMetaProperty& property) const {
    return _list && property.isValid() ? property.read(_list).toDouble() : 0;
}

int FeedReading::_count() const { return _list && _view.count.isValid() ? _view.count.read(_list).toInt() : 0; }

int FeedReading::_indexAt(double x, double y) const {
    if (!_list || _view.indexAt < 0) return -1;
    int row = -1;
    qreal atX = x;
    qreal atY = y;
    void* arguments[] = {&row, &atX, &atY};
    QMetaObject::metacall(_list, QMetaObject::InvokeMetaMethod, _view.indexAt, arguments);
    return row;
}

QQuickItem* FeedReading::_itemAt(int index) const {
    if (!_list || _view.itemAtIndex < 0) return nullptr;
    QQuickItem* item = nullptr;
    void* arguments[] = {&item, &index};
    QMetaObject::metacall(_list, QMetaObject::InvokeMetaMethod, _view.itemAtIndex, arguments);
    return item;
}

void FeedReading::_positionAt(int index, int mode) {
    if (!_list || _view.positionViewAtIndex < 0) return;
    void* arguments[] = {nullptr, &index, &mode};
    QMetaObject::metacall(_list, QMetaObject::InvokeMetaMethod, _view.positionViewAtIndex, arguments);
}

void FeedReading::_forceLayout() {
    if (!_list || _view.forceLayout < 0) return;
    void* arguments[] = {nullptr};
    QMetaObject::metacall(_list, QMetaObject::InvokeMetaMethod, _view.forceLayout, arguments);
}

double FeedReading::_builtRowHeight() const {
    const int newest = builtRow(true);
    const int oldest = builtRow(false);
    if (newest < 0 || oldest < newest) return 0;
    double total = 0;
    int rows = 0;
    for (int row = newest; row <= oldest; ++row) {
        if (const QQuickItem* item = _itemAt(row)) {
            total += item->height();
            ++rows;
        }
    }
    return rows > 0 ? total / rows : 0;
}

bool FeedReading::entered() const {
    return _feed && _feed->ready() && _conversation && _conversation->entered() &&
           _conversation->chatId() == _feed->chatId();
}

int FeedReading::builtRow(bool newest) const {
    if (!_list) return -1;
    const double x = _list->width() / 2;
    const double height = _list->height();
    const double top = _contentY();
    for (double d = 0; d < height; d += 4) {
        const int row = _indexAt(x, newest ? top + height - 1 - d : top + d);
        if (row >= 0) return row;
    }
    return -1;
}

int FeedReading::newestOnScreen() const {
    const int count = _count();
    if (!_list || count == 0 || _list->height() <= 0) return -1;
    const int row = builtRow(true);
    if (row < 0) return -1;
    // Only the chips above its bubble may show at the bottom edge.
    const auto* item = qobject_cast<FeedRow*>(_itemAt(row));
    if (item && item->y() + item->bubbleY() >= _contentY() + _list->height()) return row + 1 < count ? row + 1 : -1;
    return row;
}

void FeedReading::reportSeen() {
    if (!_reporting || !_conversation || !_shownFeed || !entered()) return;
    const int row = newestOnScreen();
    if (row < 0) return;
    const QDateTime mark = _shownFeed->readMark(row);
    if (mark.isValid()) _conversation->seen(mark);
}

void FeedReading::reportSeenLater() {
    if (_reportAsked) return;
    _reportAsked = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _reportAsked = false;
            reportSeen();
        },
        Qt::QueuedConnection);
}

void FeedReading::keepPlace() {
    if (!_list || !_scroller) return;
    const QString chatId = _feed ? _feed->chatId() : QString();
    const int row = _scroller->atBottom() ? -1 : builtRow(true);
    const auto* item = row >= 0 ? qobject_cast<FeedRow*>(_itemAt(row)) : nullptr;
    if (!item) {
        FeedScroll::savePosition(chatId, 0, 0);
        return;
    }
    FeedScroll::savePosition(chatId, item->packetId(), _contentY() + _list->height() - (item->y() + item->height()));
}

double FeedReading::reach(int index, double alignment) {
    constexpr double notReached = std::numeric_limits<double>::quiet_NaN();
    if (!_list) return notReached;
    const int count = _count();
    const bool inRange = index >= 0 && index < count;
    // Straight to where the row should be, building only the rows around it; the viewport steps
    // below remain for when that misses. The list view lays a row it has not built out at its
    // bottom edge first, building the rows above it, and only then moves to the place asked: the
    // row that stands at the bottom edge when this one is at `alignment` (as far as the rows
    // built tell) goes there instead, so that the rows built are those that stay in view.
    if (inRange && !_itemAt(index)) {
        const double rowHeight = _builtRowHeight();
        if (rowHeight > 0) {
            _positionAt(std::max(0, index - feedscroll::rowsBelow(_list->height(), rowHeight, alignment)),
                        positionBeginning);
            _forceLayout();
        }
    }
    // Nothing built to tell by, or rows taller than those: the row itself, at the end of the view
    // nearer to where it goes (the bottom edge is the view's beginning).
    if (inRange && !_itemAt(index)) {
        _positionAt(index, alignment >= 0.75 ? positionEnd : alignment <= 0.25 ? positionBeginning : positionCenter);
        _forceLayout();
    }
    for (int step = 0; step < feedscroll::maxSteps; ++step) {
        if (_list->height() <= 0) return notReached;
        const feedscroll::Span view{_contentY(), _read(_view.topY), _read(_view.bottomY), _list->height()};
        if (QQuickItem* item = inRange ? _itemAt(index) : nullptr)
            return feedscroll::revealY(view, item->y(), item->height(), alignment);
        // The rows built now: the newest at the bottom edge, the oldest at the top.
        const int direction = feedscroll::stepDirection(builtRow(true), builtRow(false), index);
        const double next = feedscroll::stepY(view, direction);
        if (next == view.y) return notReached;
        _view.contentY.write(_list, next);
        _forceLayout();
    }
    return notReached;
}

void FeedReading::moved() {
    if (!_following) return;
    keepPlace();
    reportSeenLater();
    // Near the oldest loaded message, the next page; one at a time.
    if (_conversation && !_conversation->loading() && _canLoadMore &&
        feedscroll::loadsOlder(_contentY() - _read(_view.topY)))
        _conversation->loadMore(_feedCount);
}
