#include "support/quick_items.h"

#include <algorithm>

#include <QQuickItem>

namespace screens {

namespace {

void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
    if (item->objectName() == name) found.append(item);
    for (QQuickItem* child : item->childItems()) collect(child, name, found);
}

}  // namespace

QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
}

QList<QQuickItem*> findAll(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    collect(root, name, found);
    return found;
}

QList<QQuickItem*> shown(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> visible;
    for (QQuickItem* item : findAll(root, name))
        if (item->isVisible() && item->width() > 0) visible.append(item);
    return visible;
}

QQuickItem* currentPage(QQuickItem* root) {
    QVariant page;
    QMetaObject::invokeMethod(root, "currentPage", Q_RETURN_ARG(QVariant, page));
    return page.value<QQuickItem*>();
}

QPoint centreOf(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }

void bringIntoView(QQuickItem* item) {
    for (QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (parent->inherits("QQuickFlickable")) {
            const QPointF inContent =
                item->mapToItem(parent->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
            const double maxY = std::max(0.0, parent->property("contentHeight").toDouble() - parent->height());
            parent->setProperty("contentY", std::clamp(inContent.y() - 100, 0.0, maxY));
            return;
        }
    }
}

}  // namespace screens
