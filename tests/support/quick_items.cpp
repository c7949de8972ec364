#include "support/quick_items.h"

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

}  // namespace screens
