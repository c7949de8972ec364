#include "chat/ui/feed_row.h"

#include <QtQml/qqml.h>
#include <QHash>

#include <utility>

namespace {

// Whether objects of this class are positioners (Column, Row, Flow, Grid): known per class.
int forceLayoutIndex(const QMetaObject* type) {
    static QHash<const QMetaObject*, int> known;
    const auto found = known.constFind(type);
    if (found != known.constEnd()) return *found;
    int index = -1;
    for (const QMetaObject* base = type; base; base = base->superClass()) {
        if (qstrcmp(base->className(), "QQuickBasePositioner") == 0) {
            index = type->indexOfMethod("forceLayout()");
            break;
        }
    }
    known.insert(type, index);
    return index;
}

// The list view class among the classes of the view the row is placed in (its content item's
// parent); null when the row is not in a list view.
const QMetaObject* listViewType(const QQuickItem* view) {
    for (const QMetaObject* type = view ? view->metaObject() : nullptr; type; type = type->superClass())
        if (qstrcmp(type->className(), "QQuickListView") == 0) return type;
    return nullptr;
}

}  // namespace

FeedRow::FeedRow(QQuickItem* parent) : QQuickItem(parent) {}

void FeedRow::setMessage(const BubbleRow& message) {
    if (message == _message) return;
    const BubbleRow was = std::exchange(_message, message);
    // Every value is the new message's before any change is told.
    emit messageChanged();
    if (message.packetId != was.packetId) emit packetIdChanged();
    if (message.fromNum != was.fromNum) emit fromNumChanged();
    if (message.outgoing != was.outgoing) emit outgoingChanged();
    if (!(message.facts == was.facts)) emit factsChanged();
    if (message.filtered != was.filtered) emit filteredChanged();
    if (message.collapsed != was.collapsed) emit collapsedChanged();
    if (message.facts.spacingAbove != was.facts.spacingAbove) emit spacingAboveChanged();
    if (message.facts.spacingBelow != was.facts.spacingBelow) emit spacingBelowChanged();
    if (message.bodyWidth != was.bodyWidth) emit bodyWidthChanged();
    if (message.quote.shown != was.quote.shown) emit quotedChanged();
    if (message.startsDay != was.startsDay) emit startsDayChanged();
    if (message.links != was.links) emit linksChanged();
    if (message.facts.colour != was.facts.colour) emit colourChanged();
    if (message.facts.showAuthor != was.facts.showAuthor) emit showAuthorChanged();
    if (message.facts.showAvatar != was.facts.showAvatar) emit showAvatarChanged();
    if (message.reactionCount() != was.reactionCount()) emit reactionCountChanged();
}

void FeedRow::setBubbleY(double y) {
    if (y == _bubbleY) return;
    _bubbleY = y;
    emit bubbleYChanged();
}

void FeedRow::setRevealed(bool revealed) {
    if (revealed == _revealed) return;
    _revealed = revealed;
    emit revealedChanged();
}

void FeedRow::_setTaking(bool taking) {
    if (taking == _taking) return;
    _taking = taking;
    emit takingChanged();
}

void FeedRow::setTracker(SwipeTracker* tracker) {
    if (tracker == _tracker) return;
    _tracker = tracker;
    emit trackerChanged();
}

void FeedRow::setColumn(QQuickItem* column) {
    if (column == _column) return;
    _column = column;
    emit columnChanged();
}

void FeedRow::componentComplete() {
    QQuickItem::componentComplete();
    // The list view sets the row in its content item before the row is complete.
    QQuickItem* content = parentItem();
    const QMetaObject* viewType = listViewType(content ? content->parentItem() : nullptr);
    if (!viewType) return;
    QObject* attached = qmlAttachedPropertiesObject(this, qmlAttachedPropertiesFunction(this, viewType), true);
    if (!attached) return;
    connect(attached, SIGNAL(pooled()), this, SLOT(_pooled()));
    connect(attached, SIGNAL(reused()), this, SLOT(_reused()));
}

void FeedRow::_pooled() {
    if (_tracker && !_tracker->atRest()) {
        emit pooledMoving();
        _tracker->reset();
    }
    setRevealed(false);
    setVisible(false);
    _setTaking(true);
}

void FeedRow::_reused() {
    setVisible(true);
    _setTaking(false);
    // Positioners lay out at the next frame; the list places the row now, at its new height.
    if (_column) layOutPositioners(_column);
}

void FeedRow::layOutPositioners(QQuickItem* item) {
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) layOutPositioners(child);
    const int index = forceLayoutIndex(item->metaObject());
    if (index < 0) return;
    void* noArguments[] = {nullptr};
    QMetaObject::metacall(item, QMetaObject::InvokeMetaMethod, index, noArguments);
}
