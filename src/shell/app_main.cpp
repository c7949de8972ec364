#include "shell/app_main.h"

#include "app/github_release_source.h"
#include "app/journal_file.h"
#include "app/provider_container.h"
#include "core/async/future_outcome.h"
#include "core/radio/journal.h"
#include "kit/color_scheme.h"
#include "kit/kit_services.h"
#include "kit/theme.h"
#include "shell/app_router.h"
#include "shell/error_journal.h"
#include "shell/exit_signals.h"
#include "shell/feature_contexts.h"
#include "shell/heap_trim.h"
#include "shell/hover_rest.h"
#include "shell/quit_question.h"
#include "shell/shell_services.h"
#include "shell/single_instance.h"
#include "shell/system_color_scheme.h"
#include "store/live_sources.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLocale>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <utility>

void qml_register_types_TarvoltMesh();
void qml_register_types_TarvoltMesh_Nodes();
void qml_register_types_TarvoltMesh_Map();
void qml_register_types_TarvoltMesh_Chat();
void qml_register_types_TarvoltMesh_Connection();
void qml_register_types_TarvoltMesh_Report();
void qml_register_types_TarvoltMesh_Config();
void qml_register_types_TarvoltMesh_Settings();

namespace {
ProviderContainer* _providers = nullptr;
ShellServices* _shell = nullptr;
FeatureContexts* _contexts = nullptr;

// Start-up waits for some steps before the first view; the event loop keeps running meanwhile.
void _await(const QFuture<void>& future) {
    if (future.isFinished()) return;
    QEventLoop loop;
    whenFinished(future, &loop, [&loop](const QFuture<void>&) { loop.quit(); });
    loop.exec();
}

std::terminate_handler _previousTerminate = nullptr;

// An error nobody caught: it becomes an error line of the journal (written out at once), then the
// handling that was there before runs, so the platform still reports the crash.
void _onUncaught() {
    if (_providers) {
        const std::exception_ptr error = std::current_exception();
        const QString text = error ? failureDetail(error) : QStringLiteral("неперехваченная ошибка");
        journalError(_providers->journalProvider(), text);
        _providers->journalFileProvider().flush().waitForFinished();
    }
    if (_previousTerminate) _previousTerminate();
    std::abort();
}

// The container and what must exist before the first view: the journal with its file and the
// first line, the node databases with the active one chosen, and the shell's services.
void _start(const QStringList& arguments, const AppStartOptions& start) {
    ProviderContainer::Options options;
    // The program asks the release repository unless it is given another source.
    options.releaseSource = start.releaseSource ? start.releaseSource : std::make_shared<GitHubReleaseSource>();
    options.clock = start.clock;
    _providers = new ProviderContainer(std::move(options));
    Journal& journal = _providers->journalProvider();
    journal.add(JournalKind::app, QStringLiteral("Запуск приложения"));
    // Errors of the views are journalled by appMain for each engine; errors nobody caught here.
    // A start after an orderly shut-down keeps the handler that was there before the first one.
    if (std::get_terminate() != _onUncaught) _previousTerminate = std::set_terminate(_onUncaught);

    // One program per support folder: a second start asks the first to come to the front and
    // ends before any node database is opened.
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const SingleInstance::Claim claim = SingleInstance::claim(support, [] {
        if (_shell) _shell->bringToFront();
    });
    if (claim.outcome == SingleInstance::Outcome::handedOver) std::quick_exit(0);
    if (claim.outcome == SingleInstance::Outcome::unguarded)
        journal.add(JournalKind::error, QStringLiteral("Защита от второго запуска не действует: ") + claim.error);

    _await(_providers->prepareNodeDb());
    // The stored nodes are read after the first frame, or sooner when a screen that shows them
    // asks: a first page without nodes does not wait for thousands of them.
    _providers->liveSources().holdStoredNodes();
    _shell = new ShellServices(_providers);
    ShellServices::install(_shell);
    _contexts = new FeatureContexts(*_providers, *_shell);
    _shell->systemColorScheme().start();
    QString location;
    for (const QString& argument : arguments)
        if (argument.startsWith(QLatin1Char('/')) && location.isEmpty()) location = argument;
    _shell->router().start(location);
}

// The kit's fonts join the application's fonts while `window` holds no view yet. A window lays
// out all its texts anew, their fonts loaded again, when it draws after such a change: with
// nothing in it, there is nothing to lay out, and the first frame would only pay that again for
// the whole first page. The window keeps following later changes.
void _registerFontsIntoEmptyWindow(QQuickWindow& window) {
    const int follow = window.metaObject()->indexOfSlot("handleFontDatabaseChanged()");
    if (!window.contentItem()->childItems().isEmpty() || follow < 0) {
        registerKitFonts();
        return;
    }
    auto* application = qGuiApp;
    QObject::disconnect(application, &QGuiApplication::fontDatabaseChanged, &window, nullptr);
    registerKitFonts();
    QObject::connect(application, QMetaMethod::fromSignal(&QGuiApplication::fontDatabaseChanged), &window,
                     window.metaObject()->method(follow));
}

// The end of an orderly exit, once the window and its views are gone: the services and the
// container go (the radio link is closed, the database handles are closed) and the journal's
// pending lines reach its file.
void _shutDownNow() {
    if (!_providers) return;
    // An end nobody confirmed (a signal, the window destroyed otherwise): the received frames still
    // waiting in memory get their one more try, and the journal tells what is lost.
    if (_shell) _shell->quitQuestion().settleAtExit();
    delete _contexts;
    _contexts = nullptr;
    ShellServices::install(nullptr);
    delete _shell;
    _shell = nullptr;
    _providers->journalFileProvider().flush().waitForFinished();
    delete _providers;
    _providers = nullptr;
}

// The QML types of the shell and the features, once per process, from whichever thread comes first.
void _registerQmlTypes() {
    static const bool registered = [] {
        qml_register_types_TarvoltMesh();
        qml_register_types_TarvoltMesh_Nodes();
        qml_register_types_TarvoltMesh_Map();
        qml_register_types_TarvoltMesh_Chat();
        qml_register_types_TarvoltMesh_Connection();
        qml_register_types_TarvoltMesh_Report();
        qml_register_types_TarvoltMesh_Config();
        qml_register_types_TarvoltMesh_Settings();
        return true;
    }();
    (void)registered;
}

}  // namespace

void appPrepare() {
    registerKitQmlTypes();
    _registerQmlTypes();
    // The default theme's schemes, light and dark: the theme the start makes takes one of them.
    buildColorScheme(Theme::defaultSeed, false);
    buildColorScheme(Theme::defaultSeed, true);
}

void appShutDown() { _shutDownNow(); }

void registerAppQmlModules(QQmlEngine& engine) {
    // The kit's singletons are the shell's from the first view on.
    ShellServices::current();
    registerKitQmlModule(engine);
    _registerQmlTypes();
    if (!engine.importPathList().contains(QStringLiteral("qrc:/"))) engine.addImportPath(QStringLiteral("qrc:/"));
    // The screens of the engine reach the program through the contexts of the run.
    if (_contexts) _contexts->attach(engine);
}

bool appMain(QQmlEngine& engine, QQuickWindow& window, const QStringList& arguments, const AppStartOptions& options) {
    // Set once: Qt refuses a new setting after an engine has loaded the controls.
    if (QQuickStyle::name() != QLatin1String("Material")) QQuickStyle::setStyle(QStringLiteral("Material"));
    // The application's one locale. Every text of the screens is a Russian literal and formats its
    // numbers and dates itself; only what Qt says on its own is English. (The diagnostics report
    // names the system's locale, not this one.)
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // One container at a time: made by the first start, released only by appShutDown.
    const bool first = !_providers;
    if (first) _start(arguments, options);

    _registerFontsIntoEmptyWindow(window);
    registerAppQmlModules(engine);
    // Errors the views report (bindings, layouts, scripts) become error lines of the journal; the
    // engine still prints them as before.
    Journal* journal = &_providers->journalProvider();
    QObject::connect(&engine, &QQmlEngine::warnings, journal, [journal](const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings)
            journal->add(JournalKind::error, warning.description() + QLatin1Char('\n') + warning.toString());
    });

    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/TarvoltMesh/MeshApp.qml")));
    // The root view is made in the window and at its size: its bindings and first page start from
    // the width they are shown at, instead of being made for none and laid out again.
    QObject* root = component.beginCreate(engine.rootContext());
    auto* item = qobject_cast<QQuickItem*>(root);
    // The root view always fills the window.
    auto fit = [item, &window] { item->setSize(QSizeF(window.width(), window.height())); };
    if (item) {
        item->setParentItem(window.contentItem());
        item->setParent(&window);
        fit();
    }
    if (root) component.completeCreate();
    if (!item) {
        std::fprintf(stderr, "tarvolt_mesh: корневой экран не создан: %s\n", qPrintable(component.errorString()));
        delete root;
        return false;
    }
    QObject::connect(&window, &QQuickWindow::widthChanged, item, fit);
    QObject::connect(&window, &QQuickWindow::heightChanged, item, fit);
    // The pointer resting over a window whose content changes holds no growing memory.
    new HoverRest(window);
    // Nor does its drawing leave the process's resident memory drifting.
    new HeapTrim(window);

    if (first) {
        // The root view's first start: the one automatic connection to the most recent endpoint
        // (not waited for), the lifecycle lines, then the background services in their order
        // (the mirror feed, position sharing, the MQTT client proxy, the keep-alive status, ...),
        // each for the whole run. Nothing of the connection arrives before control returns to
        // the event loop, so every service sees its first frame.
        ignoreOutcome(_providers->startupConnectProvider());
        _shell->followLifecycle(window);
        _shell->keepServicesAlive(&window);
        // SIGTERM and SIGINT end the program as closing the window does.
        ExitSignals::install([] { QCoreApplication::exit(0); });
        // The check for a newer release (and its network client) waits for the first frame, or
        // for a few seconds where no frame is drawn (a window that starts hidden).
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, _shell, [] { _shell->followUpdates(); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        QTimer::singleShot(5000, _shell, [] { _shell->followUpdates(); });
        // The stored nodes no screen asked for yet, the same way.
        const auto readNodes = [] { _providers->liveSources().askStoredNodes(); };
        QObject::connect(&window, &QQuickWindow::frameSwapped, _shell, readNodes,
                         Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        QTimer::singleShot(5000, _shell, readNodes);
    }
    return true;
}
