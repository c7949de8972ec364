#include "support/quick_items.h"

#include <algorithm>
#include <cmath>

#include <QDebug>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace screens {

namespace {

void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
    if (item->objectName() == name) found.append(item);
    for (QQuickItem* child : item->childItems()) collect(child, name, found);
}

// A transition that has ended can leave a residue far below a pixel: a popup's scale stops at
// 0.9999999999998 when the last frame of its enter transition falls a millisecond short of the
// end. Within a millionth counts as whole.
bool whole(qreal value) { return std::abs(value - 1.0) < 1e-6; }

}  // namespace

bool waitForFrames(QQuickWindow& window, int frames, int seconds) {
    int swapped = 0;
    QObject guard;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &guard, [&swapped, &window] {
        ++swapped;
        window.update();
    });
    window.update();
    return waitFor([&] { return swapped >= frames; }, seconds);
}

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
            // Only a place between the content's ends: a list's content need not start at 0 (rows
            // removed above those in view leave the rest where they stood, a list filled from the
            // bottom lies above 0) and its margins reach past it. A list put beyond an end springs
            // back, and a press while it does so stops the list instead of reaching the row.
            const double origin = parent->property("originY").toDouble();
            const double top = origin - parent->property("topMargin").toDouble();
            const double bottom = std::max(top, origin + parent->property("contentHeight").toDouble() +
                                                    parent->property("bottomMargin").toDouble() - parent->height());
            parent->setProperty("contentY", std::clamp(inContent.y() - 100, top, bottom));
            return;
        }
    }
}

bool atRest(QQuickItem* item) {
    bool inPopup = false;
    QQuickItem* overlay = nullptr;
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (!whole(at->opacity()) || !whole(at->scale())) return false;
        if (at->inherits("QQuickPopupItem") && !at->parent()->property("opened").toBool()) return false;
        if (at->inherits("QQuickOverlay")) inPopup = true;
        // A list still scrolling takes a press to stop itself; its rows get none.
        if (at != item && at->inherits("QQuickFlickable") && at->property("moving").toBool()) return false;
    }
    for (QQuickItem* child : item->window()->contentItem()->childItems())
        if (child->inherits("QQuickOverlay")) overlay = child;
    if (overlay)
        for (QQuickItem* shown : overlay->childItems()) {
            if (!shown->isVisible()) continue;
            if (!inPopup || !whole(shown->opacity())) return false;
        }
    return item->isVisible() && item->width() > 0;
}

bool clickAtRest(QQuickWindow& window, QQuickItem* item, Qt::MouseButton button) {
    int frames = 0;
    QObject guard;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &guard, [&frames] { ++frames; });
    QPoint seen;
    int seenBefore = -1;  // frames drawn when `seen` was read; -1 while it is not at rest
    const QRect inside(QPoint(0, 0), window.size());
    const char* holding = "";  // what held it back at the last look, for the failure's report
    // Scrolled again until it is inside the window: a list that has just grown lays out later.
    if (!waitFor(
            [&] {
                bringIntoView(item);
                if (!atRest(item) || !inside.contains(centreOf(item))) {
                    holding = atRest(item) ? "its centre outside the window" : "not at rest";
                    seenBefore = -1;
                    return false;
                }
                if (seenBefore >= 0 && centreOf(item) == seen && frames >= seenBefore + 2) return true;
                if (seenBefore < 0 || centreOf(item) != seen) {
                    holding = seenBefore < 0 ? "frames after it came to rest" : "its centre moving";
                    seen = centreOf(item);
                    seenBefore = frames;
                }
                window.update();
                return false;
            },
            30)) {
        // What keeps it moving, for the failure's report.
        for (QQuickItem* at = item; at; at = at->parentItem())
            qWarning() << qSetRealNumberPrecision(17) << at->metaObject()->className() << at->objectName() << "opacity"
                       << at->opacity() << "scale" << at->scale() << "visible" << at->isVisible() << "at"
                       << at->mapToScene(QPointF(0, 0)) << "size" << at->size();
        for (QQuickItem* child : window.contentItem()->childItems())
            if (child->inherits("QQuickOverlay"))
                for (QQuickItem* shown : child->childItems())
                    qWarning() << qSetRealNumberPrecision(17) << "over the window:" << shown->metaObject()->className()
                               << "visible" << shown->isVisible() << "opacity" << shown->opacity();
        qWarning() << "window" << window.size() << "frames drawn" << frames << "held back by:" << holding;
        return false;
    }
    QTest::mouseClick(&window, button, Qt::NoModifier, seen);
    return true;
}

void clickAt(QQuickWindow& window, QQuickItem* item) {
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(item));
}

double listOffset(QQuickItem* list) {
    return list->property("contentY").toDouble() - list->property("originY").toDouble();
}

bool scrollListTo(QQuickItem* list, double offset) {
    // Each setting is looked at after the next frame was drawn: rows built for it have laid out.
    return waitFor(
        [&] {
            list->setProperty("contentY", list->property("originY").toDouble() + offset);
            return waitForFrames(*list->window()) && std::abs(listOffset(list) - offset) < 1;
        },
        30);
}

QQuickItem* wholeInView(QQuickItem* list, const QString& name, const std::function<bool(QQuickItem*)>& wanted) {
    for (QQuickItem* item : shown(list, name)) {
        const QRectF box = item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
        if (box.top() >= 0 && box.bottom() <= list->height() && wanted(item)) return item;
    }
    return nullptr;
}

}  // namespace screens
