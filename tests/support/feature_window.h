#pragma once

#include "kit/engine_context.h"
#include "kit/kit_services.h"
#include "support/recording_navigation.h"

#include <QList>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QVariantMap>

class QQuickItem;

// One feature's screens in a window of the test display with the kit below them and nothing
// above: no shell, no router, no start-up of the application. Its kit services are installed
// while it lives (those installed before come back after it), their navigation a
// RecordingNavigation. Pages are opened by their QML module and
// type and stack as the shell stacks them: the page below an opened one stays alive, hidden, and
// shows again when the one above it closes. They lie in a frame with what the program's root view
// gives every page: the theme's colours for the controls and the toasts. The feature's own set-up
// (its QML module, the context its pages read) is the test's.
class FeatureWindow {
public:
    explicit FeatureWindow(QSize size = QSize(1280, 720));
    ~FeatureWindow();
    FeatureWindow(const FeatureWindow&) = delete;
    FeatureWindow& operator=(const FeatureWindow&) = delete;

    // Registers a QML module the pages use, by its generated registration function
    // (qml_register_types_TarvoltMesh_Settings); once per process, however often it is called.
    static void registerModule(void (*registerTypes)());

    // Opens the page of `type` from the QML module ("TarvoltMesh.Settings", "SettingsPage") over
    // the pages open, with its initial properties (the route's parameters), fills the window with
    // it and shows the window. Null, with errors() saying why, when the page cannot be made or the
    // window was never exposed.
    QQuickItem* open(const QString& module, const QString& type, const QVariantMap& properties = {});
    // The same at an address: the navigation's location is set to it first, as the router sets
    // it before the page is made.
    QQuickItem* openAt(const QString& address, const QString& module, const QString& type,
                       const QVariantMap& properties = {});
    // Closes the top page; the one below shows again. False when none is open.
    bool close();

    // The page on top; null when none is open.
    QQuickItem* page() const { return _pages.isEmpty() ? nullptr : _pages.last(); }
    QString errors() const { return _errors; }

    // The pages made from now on reach their feature through `context` (the test's, built as the
    // shell builds it or over fakes); it must outlive them.
    template <class Context>
    void attach(Context* context) {
        enginecontext::attach(_engine, context);
    }

    QQuickWindow& window() { return _window; }
    QQmlEngine& engine() { return _engine; }
    RecordingNavigation& navigation() { return _navigation; }
    KitServices& kit() { return _kit; }

private:
    void _fit(QQuickItem* page);

    // The engine and the window go before the services their singletons hand out.
    KitServices _kit;
    KitServices* _previousKit = nullptr;
    RecordingNavigation _navigation;
    QQmlEngine _engine;
    QQuickWindow _window;
    QQuickItem* _frame = nullptr;
    QList<QQuickItem*> _pages;
    QString _errors;
};
