// tarvolt_mesh: opens the window, starts the application code from data/ and runs the
// event loop until the window is closed.
#include "host/engine_project.h"
#include "host/host_window.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication::setApplicationName(QStringLiteral("Tarvolt Mesh"));
    QApplication::setOrganizationDomain(QStringLiteral("ru.tarvolt"));
    QApplication::setApplicationVersion(QStringLiteral("0.1.10+38"));
    QApplication application(argc, argv);

    auto project = EngineProject::forProgram(QCoreApplication::applicationDirPath(), QCoreApplication::arguments());
    auto window = std::make_unique<HostWindow>(std::move(project));
    if (!window->create(QStringLiteral("Tarvolt Mesh"), QPoint(10, 10), QSize(1280, 720))) {
        std::fprintf(stderr, "tarvolt_mesh: %s\n", qPrintable(window->lastError()));
        return 1;
    }
    // Closing the window ends the program.
    QApplication::setQuitOnLastWindowClosed(true);
    window->show();
    const int code = application.exec();
    window.reset();
    return code == 0 ? 0 : code;
}
