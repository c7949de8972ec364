/*
 * Works out where the message list should scroll and remembers where each chat was left. The
 * functions in feedscroll are plain arithmetic on a view's span, which FeedReading::reach uses to
 * step towards a row and place it. FeedScroll holds the state: the offset from the newest message,
 * one highlighted packet that fades, and a place per chat shared by all instances.
 */
#include "chat/ui/feed_scroll.h"

#include "chat/ui/chat_context.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace feedscroll {

bool atBottom(double offset) { return offset < bottomZone; }

QString downBadge(qint64 unread) {
    if (unread <= 0) return {};
    return unread < 1000 ? QString::number(unread) : QStringLiteral("999+");
}

bool jumpsToBottom(double offset, double viewportHeight) { return offset > 3 * viewportHeight; }

bool loadsOlder(double remaining) { return std::max(0.0, remaining) < loadZone; }

namespace {

// When maxY is below minY, minY wins; std::clamp is undefined with its bounds reversed.
double keptInSpan(const Span& span, double y) { return std::clamp(y, span.minY, std::max(span.minY, span.maxY)); }

}  // namespace

double revealY(const Span& span, double itemY, double itemHeight, double alignment) {
    // Item at -300, 100 high, in a 500 view at 0.5: -200 - 500 + 200 = -500, which centres it.
    return keptInSpan(span, itemY + itemHeight - span.height + alignment * (span.height - itemHeight));
}

int rowsBelow(double viewportHeight, double rowHeight, double alignment) {
    if (rowHeight <= 0 || viewportHeight <= rowHeight) return 0;
    // A 600 view with 60 high rows at 0.5 gives 4.5 - 0.5, so 4 rows.
    return std::max(0, int(std::floor(alignment * (viewportHeight - rowHeight) / rowHeight - 0.5)));
}

int stepDirection(int newestBuilt, int oldestBuilt, int target) {
    // 1 goes towards older rows, at smaller y, also when nothing is built.
    if (newestBuilt < 0 || oldestBuilt < 0 || oldestBuilt < target) return 1;
    return -1;
}

// At an end y comes back unchanged, which stops reach.
double stepY(const Span& span, int direction) { return keptInSpan(span, span.y - direction * span.height); }

}  // namespace feedscroll

namespace {

struct FeedPlace {
    qint64 packetId = 0;
    double gap = 0;
};

QHash<QString, FeedPlace>& feedPlaces() {
    static QHash<QString, FeedPlace> places;
    return places;
}

}  // namespace

void FeedScroll::setNewestOffset(double offset) {
    if (offset == _newestOffset) return;
    const bool wasAtBottom = atBottom();
    _newestOffset = offset;
    emit newestOffsetChanged();
    if (atBottom() != wasAtBottom) emit atBottomChanged();
}

FeedScroll::FeedScroll(QObject* parent) : QObject(parent) {}

FeedScroll::FeedScroll(Delay delay, QObject* parent) : QObject(parent), _delay(std::move(delay)) {}

void FeedScroll::contextSet() {
    if (!_delay) _delay = context()->delay();
}

void FeedScroll::highlight(double packetId) {
    const qint64 id = qint64(packetId);
    // Outdates fades still pending, so highlighting the same packet again restarts its time.
    const int generation = ++_generation;
    if (id != _highlighted) {
        _highlighted = id;
        emit highlightedChanged();
    }
    QPointer<FeedScroll> self(this);
    auto fade = [self, generation] {
        if (self && self->_generation == generation) self->clearHighlight();
    };
    if (_delay)
        _delay(highlightTime, this, std::move(fade));
    else
        QTimer::singleShot(highlightTime, this, std::move(fade));
}

void FeedScroll::clearHighlight() {
    ++_generation;
    if (_highlighted == 0) return;
    _highlighted = 0;
    emit highlightedChanged();
}

void FeedScroll::savePosition(const QString& chatId, double packetId, double gap) {
    if (!chatId.isEmpty()) feedPlaces().insert(chatId, {qint64(packetId), gap});
}

// An unsaved chat gives 0, as does one left at the bottom.
double FeedScroll::savedPacket(const QString& chatId) { return double(feedPlaces().value(chatId).packetId); }

double FeedScroll::savedGap(const QString& chatId) { return feedPlaces().value(chatId).gap; }
