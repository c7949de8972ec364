#pragma once

// The chat screens' items as tests find them: in the chat's own screen tests and in the shell's.
#include "support/quick_items.h"

#include <QQuickItem>
#include <QString>

namespace screens {

// The shown text of a message bubble with that body.
inline QQuickItem* bubbleWithText(QQuickItem* root, const QString& body) {
    for (QQuickItem* item : shown(root, QStringLiteral("bubbleText")))
        if (item->property("source").toString() == body) return item;
    return nullptr;
}

// The bubble box a text is drawn in.
inline QQuickItem* bubbleOf(QQuickItem* text) {
    QQuickItem* item = text;
    while (item && item->objectName() != QLatin1String("bubble")) item = item->parentItem();
    return item;
}

// A direct chat's row lying wholly inside the chat list's view, other than the chat `besides`.
inline QQuickItem* visibleDirectRow(QQuickItem* list, const QString& besides) {
    return wholeInView(list, QStringLiteral("directRow"),
                       [&](QQuickItem* row) { return row->property("chatId").toString() != besides; });
}

}  // namespace screens
