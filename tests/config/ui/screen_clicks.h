// Clicks of the settings screens' tests: on an item at rest on the screen, as a user clicks what
// they see; the toasts shown, for failure messages.
#pragma once

#include "shell/shell_services.h"
#include "shell/toasts.h"
#include "support/quick_items.h"

#include <QDebug>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

#include <string>

namespace screens {

// The item and everything it lies in are fully opaque and unscaled: no transition of a page or
// a popup moves it any more. No popup is opening or closing over the window, and an item of a
// page has no popup over it (a closing question still takes the press).
inline bool atRest(QQuickItem* item) {
    bool inPopup = false;
    QQuickItem* overlay = nullptr;
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (at->opacity() != 1.0 || at->scale() != 1.0) return false;
        if (at->inherits("QQuickOverlay")) inPopup = true;
    }
    for (QQuickItem* child : item->window()->contentItem()->childItems())
        if (child->inherits("QQuickOverlay")) overlay = child;
    if (overlay)
        for (QQuickItem* shown : overlay->childItems()) {
            if (!shown->isVisible()) continue;
            if (!inPopup || shown->opacity() != 1.0) return false;
        }
    return item->isVisible() && item->width() > 0;
}

// Scrolls the item into view, waits until it is at rest inside the window and clicks its centre;
// false when it never came there.
inline bool clickAtRest(QQuickWindow& window, QQuickItem* item) {
    // Scrolled again until it is inside the window: a list that has just grown lays out later.
    const QRect inside(QPoint(0, 0), window.size());
    if (!waitFor(
            [&] {
                bringIntoView(item);
                return atRest(item) && inside.contains(centreOf(item));
            },
            30)) {
        // What keeps it moving, for the failure's report.
        for (QQuickItem* at = item; at; at = at->parentItem())
            qWarning() << at->metaObject()->className() << at->objectName() << "opacity" << at->opacity() << "scale"
                       << at->scale() << "visible" << at->isVisible();
        return false;
    }
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(item));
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
