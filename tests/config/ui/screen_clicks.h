// The toasts shown, for the failure messages of the settings screens' tests (clicks on items at
// rest are support/quick_items.h's clickAtRest).
#pragma once

#include "kit/kit_services.h"
#include "kit/toasts.h"
#include "support/quick_items.h"

#include <QStringList>

#include <string>

namespace screens {

// The toasts on screen, for failure messages.
inline std::string toastTexts() {
    Toasts& toasts = KitServices::current().toasts();
    QStringList texts;
    for (int row = 0; row < toasts.rowCount(); ++row)
        texts << toasts.data(toasts.index(row), Toasts::TextRole).toString();
    return texts.join(QStringLiteral(" | ")).toStdString();
}

}  // namespace screens
