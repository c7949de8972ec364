// Clicks of the settings screens' tests: on an item at rest on the screen, as a user clicks what
// they see; the toasts shown, for failure messages.
#pragma once

#include "kit/toasts.h"
#include "shell/shell_services.h"
#include "support/quick_items.h"

#include <QDebug>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <string>

namespace screens {

// A transition that has ended can leave a residue far below a pixel: a popup's scale stops at
// 0.9999999999998 when the last frame of its enter transition falls a millisecond short of the
// end. Within a millionth counts as whole.
inline bool whole(qreal value) { return std::abs(value - 1.0) < 1e-6; }

// The item and everything it lies in are fully opaque and unscaled: no transition of a page or
// a popup moves it any more, and the popup it lies in has finished opening. No popup is opening
// or closing over the window, and an item of a page has no popup over it (a closing question
// still takes the press).
inline bool atRest(QQuickItem* item) {
    bool inPopup = false;
    QQuickItem* overlay = nullptr;
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (!whole(at->opacity()) || !whole(at->scale())) return false;
        if (at->inherits("QQuickPopupItem") && !at->parent()->property("opened").toBool()) return false;
        if (at->inherits("QQuickOverlay")) inPopup = true;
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

// Scrolls the item into view, waits until it is at rest inside the window and clicks its centre;
// false when it never came there. The centre must have held through two frames drawn after it
// was read: an item that has just been shown stands where the layout put it before (a column
// places its children only when the next frame is prepared), and a click there lands on whatever
// is drawn in that place. (The first frame may have been prepared before the read.)
inline bool clickAtRest(QQuickWindow& window, QQuickItem* item) {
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
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, seen);
    return true;
}

// The toasts on screen, for failure messages.
inline std::string toastTexts() {
    Toasts& toasts = ShellServices::current().toasts();
    QStringList texts;
    for (int row = 0; row < toasts.rowCount(); ++row)
        texts << toasts.data(toasts.index(row), Toasts::TextRole).toString();
    return texts.join(QStringLiteral(" | ")).toStdString();
}

}  // namespace screens
