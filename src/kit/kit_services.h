#pragma once

#include <memory>

class Navigation;
class QQmlEngine;
class Theme;
class Toasts;

// The kit's long-lived objects that its QML singletons hand to the views: the theme, the toast
// queue and the navigation. The shell makes one set per start and installs it; views shown
// without the shell (a feature's screens in tests) get a set made on first use, whose navigation
// goes nowhere until one is set.
class KitServices {
public:
    KitServices();
    ~KitServices();
    KitServices(const KitServices&) = delete;
    KitServices& operator=(const KitServices&) = delete;

    // The installed services, or else the kit's own, made on first use.
    static KitServices& current();
    static void install(KitServices* services);

    Theme& theme() { return *_theme; }
    Toasts& toasts() { return *_toasts; }
    // The navigation set, or else one that goes nowhere (every call answers false).
    Navigation& navigation();
    // Not owned; null for none.
    void setNavigation(Navigation* navigation) { _navigation = navigation; }

private:
    std::unique_ptr<Theme> _theme;
    std::unique_ptr<Toasts> _toasts;
    std::unique_ptr<Navigation> _nowhere;
    Navigation* _navigation = nullptr;
};

// Registers the kit's QML module (TarvoltMesh.Kit) and its icon font with the engine, and the
// resource root as an import path (idempotent).
void registerKitQmlModule(QQmlEngine& engine);

// Adds the kit's icon font to the application's fonts, once per process (registerKitQmlModule
// does so too). Every window that exists then lays out all its texts anew, their fonts loaded
// again, when it next draws.
void registerKitFonts();

// Registers the kit's QML types, once per process (registerKitQmlModule does so too). Any thread
// may do it, before an engine loads the kit.
void registerKitQmlTypes();
