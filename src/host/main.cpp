// tarvolt_mesh: opens the window, starts the application code from data/ and runs the
// event loop until the window is closed.
#include "host/driver_shader_cache.h"
#include "host/engine_project.h"
#include "host/host_window.h"
#include "host/program_version.h"
#include "host/window_placement.h"

#include <QApplication>

#include <cstdio>

#if defined(Q_OS_WIN)
#include "host/win32/win32_arguments.h"
#include "host/win32/win32_host_messages.h"
#include "host/win32/win32_host_window.h"
#include "host/win32/win32_process.h"

#include <QAbstractNativeEventFilter>
#include <QFontDatabase>

namespace {

// The Windows layer's share of the top-level window's messages; the toolkit still handles each.
class HostWindowMessages : public QAbstractNativeEventFilter {
public:
    explicit HostWindowMessages(HWND window) : _window(window) {
        _hooks.reloadFonts = [] { QGuiApplication::setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont)); };
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->hwnd == _window) handleHostMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam, _hooks);
        return false;
    }

private:
    HWND _window;
    HostMessageHooks _hooks;
};

QStringList windowsEntryArguments() {
    QStringList arguments;
    for (const std::string& argument : entryArguments()) arguments << QString::fromStdString(argument);
    return arguments;
}

}  // namespace
#endif

int main(int argc, char** argv) {
    // Before the application object: the graphics driver reads its settings when the window's
    // graphics are set up, on this thread, while the application library is still loading beside
    // (too late to do it from there).
    keepDriverShaderCacheSafe();
#if defined(Q_OS_WIN)
    attachOrOpenConsole();
    enterComApartment();
#endif
    QApplication::setApplicationName(QStringLiteral("Tarvolt Mesh"));
    QApplication::setOrganizationDomain(QStringLiteral("ru.tarvolt"));
    QApplication::setApplicationVersion(QStringLiteral(TARVOLT_VERSION_TEXT));
    QApplication application(argc, argv);

    auto project = EngineProject::forProgram(QCoreApplication::applicationDirPath(), QCoreApplication::arguments());
#if defined(Q_OS_WIN)
    // UTF-16 from the system, converted under the host's own rules.
    project.entryArguments = windowsEntryArguments();
#endif
    const QString title = QString::fromUtf8(kHostWindowTitle.data(), qsizetype(kHostWindowTitle.size()));
    const QRect logical(kHostWindowRect.x, kHostWindowRect.y, kHostWindowRect.width, kHostWindowRect.height);
    auto window = std::make_unique<HostWindow>(std::move(project));
    if (!window->create(title, logical.topLeft(), logical.size())) {
        std::fprintf(stderr, "tarvolt_mesh: %s\n", qPrintable(window->lastError()));
        return 1;
    }
    // Closing the window ends the program.
    QApplication::setQuitOnLastWindowClosed(true);
#if defined(Q_OS_WIN)
    // The native window exists hidden from here on: placed by the monitor's DPI (truncated, as
    // the system's own scaling does), its title bar following the app theme, and cloaked until
    // the engine has drawn its first frame.
    const HWND native = reinterpret_cast<HWND>(window->winId());
    prepareHostWindow(native, kHostWindowRect);
    QObject::connect(
        window.get(), &QQuickWindow::frameSwapped, window.get(), [native] { revealHostWindow(native); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    HostWindowMessages messages(native);
    application.installNativeEventFilter(&messages);
#endif
    window->show();
    const int code = application.exec();
    window.reset();
#if defined(Q_OS_WIN)
    leaveComApartment();
#endif
    return code == 0 ? 0 : code;
}
