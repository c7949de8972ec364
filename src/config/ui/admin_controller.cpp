/*
 * Gates and runs device commands for the connected radio's own node. Signals from the live sources
 * and the stored device and node data are all funnelled into one `changed`, on which the page
 * reads its properties again. A command passes the same gate as the buttons, marks the controller
 * busy, starts through DeviceActions and ends in one shared closing step, which clears the busy
 * mark and reports by toast.
 */
#include "config/ui/admin_controller.h"

#include "config/failure_text.h"
#include "settings/radio_config.h"
#include "store/app_database.h"
#include "store/live_sources.h"

#include <QCoreApplication>
#include <QPointer>

AdminController::AdminController(ConfigContext* context, QObject* parent) : QObject(parent), ConfigLink(context) {
    if (context) contextSet();
}

void AdminController::contextSet() {
    if (!program().complete()) return;
    connect(program().sources, &LiveSources::ownNodeNumChanged, this, &AdminController::changed);
    connect(program().sources, &LiveSources::canSendChanged, this, &AdminController::changed);
    connect(program().radioConfig->ownDevice(), &OwnDevice::changed, this, &AdminController::changed);
    connect(program().radioConfig->ownNode(), &OwnNode::changed, this, &AdminController::changed);
}

bool AdminController::hasOwnNode() const { return program().sources && program().sources->ownNodeNum().has_value(); }

bool AdminController::enabled() const { return hasOwnNode() && program().sources->canSend() && !_busy; }

bool AdminController::canShutdown() const {
    if (!program().radioConfig) return false;
    // Metadata that has not been stored yet counts as no shutdown support.
    const std::optional<durazodaze::DeviceMetadata>& metadata = program().radioConfig->ownDevice()->metadata();
    return metadata && metadata->can_shutdown();
}

int AdminController::ownRole() const {
    if (!program().radioConfig) return 0;
    const std::optional<Node>& node = program().radioConfig->ownNode()->node();
    // An unknown node gives role 0, which does not lock the favourites choice.
    return node ? int(node->role) : 0;
}

bool AdminController::askShutdown() {
    if (!enabled()) return false;
    if (canShutdown()) return true;
    emit toast(QStringLiteral("Выключение не поддерживается на этом устройстве"), 0);
    return false;
}

void AdminController::run(int action, bool keepFavourites) {
    // The range test relies on Reboot being the lowest and FactoryResetDevice the highest value of
    // the enum.
    if (!enabled() || action < Reboot || action > FactoryResetDevice) return;
    const std::optional<quint32> own = program().sources->ownNodeNum();
    if (!own) return;
    const auto command = DeviceAction(action);
    // Set before the command starts, so that enabled() is already false and a second call returns
    // at the gate.
    _busy = true;
    emit changed();
    const QPointer<AdminController> self(this);
    // Copied out now because the closing step may run after the controller is gone; for other
    // commands it stays empty and is skipped.
    const std::function<void()> disconnect =
        command == DeviceAction::factoryResetDevice ? program().disconnect : std::function<void()>();
    auto ended = [self, disconnect](const QString& text, int kind) {
        // The full factory reset leaves the radio without its pairings: the link goes, as the
        // user's own disconnection, also when the page is gone.
        if (disconnect) disconnect();
        if (!self) return;
        self->_busy = false;
        emit self->changed();
        emit self->toast(text, kind);
    };
    QFuture<bool> running;
    try {
        running = DeviceActions::run(*program().admin, program().sources->database(), *own, command, keepFavourites,
                                     ownRole());
    } catch (...) {
        // An exception thrown while starting becomes a failed future, so it takes the same path as
        // a later failure and the busy mark is still cleared.
        running = QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
    // Continued on the event loop of the program, not of the page: the disconnection must follow
    // even when the page was left meanwhile.
    QObject* loop = QCoreApplication::instance();
    running
        .then(loop,
              [ended](bool took) {
                  ended(took ? QStringLiteral("Команда отправлена") : QStringLiteral("Нода не подтвердила"), 0);
              })
        .onFailed(loop, [ended]() {
            const std::exception_ptr failure = std::current_exception();
            ended(failureText(failure), 2);
        });
}
