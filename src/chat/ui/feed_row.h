// One row of the message list as the list's own code sees it: the message it shows, where its
// bubble starts, and what changes when the list keeps the row for reuse and gives it the next
// message.
#pragma once

#include "chat/ui/bubble_row.h"
#include "chat/ui/swipe_tracker.h"

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>

// The root of MessageRow. A row kept for reuse is hidden, so that nothing (the list's reading,
// a screen reader) takes it for one on screen, and starts again at rest: its swipe let go and
// its folded body folded again. Given its next message, it shows again and its positioners lay
// out at once, so that the list places it at its new height in the same pass.
class FeedRow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The message the row shows, as the list's model gives it. The properties after it follow
    // it, each telling of a change only when its own value changes: a row given another message
    // runs again only the bindings whose values differ.
    Q_PROPERTY(BubbleRow message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(double packetId READ packetId NOTIFY packetIdChanged)
    Q_PROPERTY(double fromNum READ fromNum NOTIFY fromNumChanged)
    Q_PROPERTY(bool outgoing READ outgoing NOTIFY outgoingChanged)
    Q_PROPERTY(BubbleFacts facts READ facts NOTIFY factsChanged)
    // Shown though the word filter matched it; from an ignored node, drawn folded.
    Q_PROPERTY(bool filtered READ filtered NOTIFY filteredChanged)
    Q_PROPERTY(bool collapsed READ collapsed NOTIFY collapsedChanged)
    Q_PROPERTY(int spacingAbove READ spacingAbove NOTIFY spacingAboveChanged)
    Q_PROPERTY(int spacingBelow READ spacingBelow NOTIFY spacingBelowChanged)
    Q_PROPERTY(double bodyWidth READ bodyWidth NOTIFY bodyWidthChanged)
    Q_PROPERTY(bool quoted READ quoted NOTIFY quotedChanged)
    Q_PROPERTY(bool startsDay READ startsDay NOTIFY startsDayChanged)
    Q_PROPERTY(bool links READ links NOTIFY linksChanged)
    // The bubble's fill, by its place in the list's fills.
    Q_PROPERTY(int colour READ colour NOTIFY colourChanged)
    Q_PROPERTY(bool showAuthor READ showAuthor NOTIFY showAuthorChanged)
    Q_PROPERTY(bool showAvatar READ showAvatar NOTIFY showAvatarChanged)
    Q_PROPERTY(int reactionCount READ reactionCount NOTIFY reactionCountChanged)
    // Where the bubble starts in the row (below the day chip and the unread divider).
    Q_PROPERTY(double bubbleY READ bubbleY WRITE setBubbleY NOTIFY bubbleYChanged)
    // A folded message opened by a tap; lasts while the row shows this message.
    Q_PROPERTY(bool revealed READ revealed WRITE setRevealed NOTIFY revealedChanged)
    // Kept for reuse and not yet given its next message.
    Q_PROPERTY(bool taking READ taking NOTIFY takingChanged)
    // The bubble's swipe to reply, put at rest when the row is kept for reuse.
    Q_PROPERTY(SwipeTracker* tracker READ tracker WRITE setTracker NOTIFY trackerChanged)
    // The positioner holding the bubble's parts: it and the positioners inside it lay out at
    // once when the row takes its next message.
    Q_PROPERTY(QQuickItem* column READ column WRITE setColumn NOTIFY columnChanged)

public:
    explicit FeedRow(QQuickItem* parent = nullptr);

    const BubbleRow& message() const { return _message; }
    void setMessage(const BubbleRow& message);
    double packetId() const { return _message.packetIdNumber(); }
    double fromNum() const { return _message.fromNumber(); }
    bool outgoing() const { return _message.outgoing; }
    const BubbleFacts& facts() const { return _message.facts; }
    bool filtered() const { return _message.filtered; }
    bool collapsed() const { return _message.collapsed; }
    int spacingAbove() const { return _message.facts.spacingAbove; }
    int spacingBelow() const { return _message.facts.spacingBelow; }
    double bodyWidth() const { return _message.bodyWidth; }
    bool quoted() const { return _message.quote.shown; }
    bool startsDay() const { return _message.startsDay; }
    bool links() const { return _message.links; }
    int colour() const { return _message.facts.fillIndex(); }
    bool showAuthor() const { return _message.facts.showAuthor; }
    bool showAvatar() const { return _message.facts.showAvatar; }
    int reactionCount() const { return _message.reactionCount(); }
    double bubbleY() const { return _bubbleY; }
    void setBubbleY(double y);
    bool revealed() const { return _revealed; }
    void setRevealed(bool revealed);
    bool taking() const { return _taking; }
    SwipeTracker* tracker() const { return _tracker; }
    void setTracker(SwipeTracker* tracker);
    QQuickItem* column() const { return _column; }
    void setColumn(QQuickItem* column);

    // Lays out every positioner in `item`'s tree, the innermost first (as a frame's polish would).
    static void layOutPositioners(QQuickItem* item);

signals:
    void messageChanged();
    void packetIdChanged();
    void fromNumChanged();
    void outgoingChanged();
    void factsChanged();
    void filteredChanged();
    void collapsedChanged();
    void spacingAboveChanged();
    void spacingBelowChanged();
    void bodyWidthChanged();
    void quotedChanged();
    void startsDayChanged();
    void linksChanged();
    void colourChanged();
    void showAuthorChanged();
    void showAvatarChanged();
    void reactionCountChanged();
    void bubbleYChanged();
    void revealedChanged();
    void takingChanged();
    void trackerChanged();
    void columnChanged();
    // Kept for reuse while its bubble was dragged or springing back: whatever moves the bubble
    // lets it go (the swipe is put at rest right after).
    void pooledMoving();

protected:
    void componentComplete() override;

private slots:
    // The list keeps the row for reuse / gives it its next message (the list view's pooled and
    // reused signals).
    void _pooled();
    void _reused();

private:
    void _setTaking(bool taking);

    BubbleRow _message;
    double _bubbleY = 0;
    bool _revealed = false;
    bool _taking = false;
    QPointer<SwipeTracker> _tracker;
    QPointer<QQuickItem> _column;
};
