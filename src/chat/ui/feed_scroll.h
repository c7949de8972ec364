// The message list's scroll rules, apart from the view: when the list counts as at its newest
// end, what the "Вниз" button's badge says, whether going down jumps or animates, where a
// message is brought into view and when older messages load. `FeedScroll` keeps what outlives
// one pass of the list: the highlighted message after a jump and the position of every chat.
#pragma once

#include "kit/context_link.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class ChatContext;
class QJSEngine;
class QQmlEngine;

namespace feedscroll {

// Within this distance of the newest end the list is at the bottom (the distance itself is away).
inline constexpr double bottomZone = 150;
// Nearer than this to the oldest loaded message, older ones are loaded.
inline constexpr double loadZone = 400;
// The most steps a scroll to a message not built yet takes, one viewport each.
inline constexpr int maxSteps = 200;

// `offset` is the distance from the newest end, in pixels.
bool atBottom(double offset);
// The unread badge of the button: empty for 0, the number below 1000, "999+" from 1000 on.
QString downBadge(qint64 unread);
// Further than three viewports from the newest end, the list jumps there; nearer, it animates.
bool jumpsToBottom(double offset, double viewportHeight);
// Whether older messages load at this distance from the oldest loaded one.
bool loadsOlder(double remaining);

// The list's visible span: the position of its top edge in the list's content, the highest and
// lowest values that position may take and the viewport's height. The newest message stands at
// the bottom (`maxY`).
struct Span {
    double y = 0;
    double minY = 0;
    double maxY = 0;
    double height = 0;
};

// The top edge that shows an item (its top and height in the content) at `alignment`: 0 puts its
// bottom at the viewport's bottom, 1 its top at the viewport's top, 0.5 centres it; kept within
// the span.
double revealY(const Span& span, double itemY, double itemHeight, double alignment);

// How many rows of `rowHeight` (the height of the rows built, on average) stand between a row
// shown at `alignment` and the viewport's bottom edge, half a row left free; 0 without a height.
int rowsBelow(double viewportHeight, double rowHeight, double alignment);

// Which way to step towards an item that is not built: towards older messages (+1) when nothing
// is built or the oldest built index is below the target, towards newer ones (-1) otherwise.
int stepDirection(int newestBuilt, int oldestBuilt, int target);
// The top edge one viewport further that way (older messages lie above), kept within the span.
double stepY(const Span& span, int direction);

}  // namespace feedscroll

// What the message list keeps beyond its items: the message highlighted after a jump (for
// 1.2 s; a later jump moves it and the earlier pause then leaves it alone) and where each chat
// was left, for the rest of the run. Its pause is the chat context's.
class FeedScroll : public QObject, public ContextLink<ChatContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(double highlighted READ highlighted NOTIFY highlightedChanged)
    // The list's distance from its newest end, and whether that is at the bottom (atBottom): a
    // typed value the list reads at every move, with no call into C++ from its script.
    Q_PROPERTY(double newestOffset READ newestOffset WRITE setNewestOffset NOTIFY newestOffsetChanged)
    Q_PROPERTY(bool atBottom READ atBottom NOTIFY atBottomChanged)

public:
    using Delay = std::function<void(std::chrono::milliseconds pause, QObject* context, std::function<void()> then)>;

    static constexpr std::chrono::milliseconds highlightTime{1200};

    explicit FeedScroll(QObject* parent = nullptr);
    // With its own pause (none: the event loop's timer).
    explicit FeedScroll(Delay delay, QObject* parent = nullptr);

    double highlighted() const { return double(_highlighted); }
    double newestOffset() const { return _newestOffset; }
    void setNewestOffset(double offset);
    bool atBottom() const { return feedscroll::atBottom(_newestOffset); }
    Q_INVOKABLE void highlight(double packetId);
    Q_INVOKABLE void clearHighlight();

    // Where a chat was left: the newest message on screen (0: at the newest end) and how far
    // the viewport's bottom edge lay below that message's bottom. Kept while the program runs.
    Q_INVOKABLE static void savePosition(const QString& chatId, double packetId, double gap);
    // The message and the distance kept for a chat; 0 when the chat was left at its newest end
    // or never opened.
    Q_INVOKABLE static double savedPacket(const QString& chatId);
    Q_INVOKABLE static double savedGap(const QString& chatId);

signals:
    void highlightedChanged();
    void newestOffsetChanged();
    void atBottomChanged();

private:
    void contextSet() override;

    Delay _delay;
    qint64 _highlighted = 0;
    int _generation = 0;
    double _newestOffset = 0;
};
