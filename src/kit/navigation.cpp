/*
 * Hands QML the current kit's navigation, keeping ownership in C++ so the engine won't delete it.
 */
#include "kit/navigation.h"

#include "kit/kit_services.h"

#include <QJSEngine>

Navigation* Navigation::create(QQmlEngine*, QJSEngine*) {
    Navigation* navigation = &KitServices::current().navigation();
    QJSEngine::setObjectOwnership(navigation, QJSEngine::CppOwnership);
    return navigation;
}
