/*
 * Keeps the pointer to the installed service set and falls back to a set built on first use. The
 * QML factories of the theme, toasts and navigation go through current(), so a set has to be
 * installed before QML first asks for them. Fonts and types are registered once per process, while
 * the import path is added to each engine.
 */
#include "kit/kit_services.h"

#include "kit/hidden_text_accessible.h"
#include "kit/navigation.h"
#include "kit/theme.h"
#include "kit/toasts.h"

#include <QFontDatabase>
#include <QQmlEngine>

void qml_register_types_TarvoltMesh_Kit();

namespace {

KitServices* _installedKit = nullptr;

// The navigation of views shown without a shell: it stays where it is.
class StayingNavigation : public Navigation {
public:
    bool push(const QString&) override { return false; }
    bool back() override { return false; }
    bool replace(const QString&) override { return false; }
    void openNode(double) override {}
    QString location() const override { return {}; }
};

}  // namespace

KitServices::KitServices()
    : _theme(std::make_unique<Theme>(nullptr)),
      _toasts(std::make_unique<Toasts>(nullptr)),
      _nowhere(std::make_unique<StayingNavigation>()) {}

KitServices::~KitServices() {
    // Clears the pointer only if it is this set, so destroying a replaced set leaves its successor
    // installed.
    if (_installedKit == this) install(nullptr);
}

KitServices& KitServices::current() {
    if (_installedKit) return *_installedKit;
    // Not deleted at exit, so references to it stay valid during static destruction; an installed
    // set takes precedence over it.
    static KitServices* own = new KitServices();
    return *own;
}

void KitServices::install(KitServices* services) { _installedKit = services; }

Navigation& KitServices::navigation() { return _navigation ? *_navigation : *_nowhere; }

void registerKitFonts() {
    static const bool registered = [] {
        QFontDatabase::addApplicationFont(QStringLiteral(":/TarvoltMesh/fonts/MaterialIcons-Regular.ttf"));
        return true;
    }();
    (void)registered;
}

void registerKitQmlTypes() {
    static const bool registered = [] {
        qml_register_types_TarvoltMesh_Kit();
        return true;
    }();
    (void)registered;
}

void registerKitQmlModule(QQmlEngine& engine) {
    registerKitFonts();
    // Hidden texts (keys, passwords) reach screen readers as their mask only.
    HiddenTextAccessible::install();
    registerKitQmlTypes();
    if (!engine.importPathList().contains(QStringLiteral("qrc:/"))) engine.addImportPath(QStringLiteral("qrc:/"));
}
