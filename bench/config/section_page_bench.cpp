// Opening the LoRa settings page of the running application, connected to the fake radio over
// TCP: the time from the router's go("/settings/lora") until the first frame drawn after the
// page's controller holds the built form (the section read, the field list made, the cards laid
// out), over repeated openings; the page is left between runs, so every run builds a new
// controller and form.
//
//   section_page_bench [--runs N]
//
// Runs on the offscreen platform unless a display is given.

#include "app/provider_container.h"
#include "bench_app.h"
#include "config/ui/config_section_controller.h"
#include "core/radio/radio_session.h"
#include "core/transport/endpoint.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "settings/radio_config.h"
#include "shell/app_main.h"
#include "shell/app_router.h"
#include "shell/shell_services.h"
#include "store/app_database.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cstdio>

using namespace bench;

namespace {

ConfigSectionController* sectionController(QQuickItem* item) {
    if (auto* found = item->findChild<ConfigSectionController*>()) return found;
    for (QQuickItem* child : item->childItems())
        if (ConfigSectionController* found = sectionController(child)) return found;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    offscreenWithoutDisplay();
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("runs"), QStringLiteral("Measured openings."), QStringLiteral("n"), QStringLiteral("40")});
    parser.process(app);
    const int runs = parser.value(QStringLiteral("runs")).toInt();

    QTemporaryDir home;
    useHome(home);

    FakeRadio radio(20, 0x0C0FFEE0);
    FakeRadioServer server(radio);
    if (!server.listen()) return 1;

    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* root = startApp(engine, window, QSize(1280, 900), QStringLiteral("/settings"));
    if (!root) return 1;
    ProviderContainer& providers = *ShellServices::current().providers();
    RadioSession& session = providers.radioProvider();
    (void)session.connectTo(Endpoint(EndpointKind::tcp, server.address(), QStringLiteral("fake")).toTarget());
    StoredSection* lora = providers.radioConfigProvider().config(QStringLiteral("lora"));
    if (!spinUntil([&] { return session.state() == RadioState::ready && lora->config().has_value(); })) {
        std::fprintf(stderr, "the fake radio did not connect\n");
        return 1;
    }
    AppRouter& router = ShellServices::current().router();

    QList<double> opening;
    bool drawn = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { drawn = true; });
    for (int run = 0; run < runs + 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        router.go(QStringLiteral("/settings/lora"));
        ConfigSectionController* controller = nullptr;
        if (!spinUntil([&] {
                controller = sectionController(root);
                return controller && controller->form() != nullptr;
            })) {
            std::fprintf(stderr, "the page did not reach its form\n");
            return 1;
        }
        drawn = false;
        spinUntil([&] { return drawn; });
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (run >= 3) opening.append(ms);  // the first openings load the QML files
        router.go(QStringLiteral("/settings"));
        spinUntil([&] { return sectionController(root) == nullptr; });
    }
    std::printf("LoRa page, route to first frame with its form: median %.1f ms, worst %.1f ms (%d runs)\n",
                median(opening), worst(opening), int(opening.size()));
    return 0;
}
