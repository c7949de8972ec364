// Clicks of the settings screens' tests: on an item at rest on the screen, as a user clicks what
// they see.
#pragma once

#include "support/quick_items.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace screens {

// The item and everything it lies in are fully opaque and unscaled: no transition of a page or
// a popup moves it any more.
inline bool atRest(QQuickItem* item) {
    for (QQuickItem* at = item; at; at = at->parentItem())
        if (at->opacity() != 1.0 || at->scale() != 1.0) return false;
    return item->isVisible() && item->width() > 0;
}

// Scrolls the item into view, waits until it is at rest and clicks its centre; false when it
// never came to rest.
inline bool clickAtRest(QQuickWindow& window, QQuickItem* item) {
    bringIntoView(item);
    if (!waitFor([&] { return atRest(item); }, 30)) return false;
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(item));
    return true;
}

}  // namespace screens
