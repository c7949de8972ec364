#include "config/device_actions.h"

#include "config/admin_settings.h"
#include "core/async/future_outcome.h"
#include "core/proto/message_builders.h"
#include "store/app_database.h"

#include <QPointer>

#include <stdexcept>

durazodaze::AdminMessage DeviceActions::message(DeviceAction action, bool keepFavourites) {
    switch (action) {
        case DeviceAction::reboot:
            return makeAdminMessage({.rebootSeconds = 5});
        case DeviceAction::shutdown:
            return makeAdminMessage({.shutdownSeconds = 5});
        case DeviceAction::nodeDbReset:
            return makeAdminMessage({.nodedbReset = keepFavourites});
        case DeviceAction::factoryResetConfig:
            return makeAdminMessage({.factoryResetConfig = 5});
        case DeviceAction::factoryResetDevice:
            return makeAdminMessage({.factoryResetDevice = 5});
    }
    throw std::invalid_argument("unknown device action");
}

bool DeviceActions::keepsFavourites(bool keepFavourites, int ownRole) {
    // Routers, late routers and base clients keep their favourites on the node.
    return keepFavourites || ownRole == 2 || ownRole == 11 || ownRole == 12;
}

QFuture<bool> DeviceActions::run(const AdminSettings& admin, AppDatabase& database, quint32 ownNodeNum,
                                 DeviceAction action, bool keepFavourites, int ownRole) {
    const QPointer<AppDatabase> db(&database);
    return admin.send(message(action, keepFavourites))
        .then([db, ownNodeNum, action, keepFavourites, ownRole](bool took) -> QFuture<bool> {
            if (action == DeviceAction::reboot || action == DeviceAction::shutdown) return readyFuture(took);
            // A node often applies a reset before its acknowledgement gets out (it clears its
            // tables and restarts), so a missing acknowledgement does not keep the local copy:
            // it follows the reset either way. Nothing is lost by that, since the node list,
            // the channels and the sections all come again with the next download from the node.
            if (!db) throw std::runtime_error("База нод закрыта до того, как сброс был применён");
            const bool factory = action != DeviceAction::nodeDbReset;
            const bool keep = !factory && keepsFavourites(keepFavourites, ownRole);
            return db->resetRadioNodes(qint64(ownNodeNum), keep)
                .then(db.data(),
                      [db, factory]() -> QFuture<bool> {
                          if (!factory) return readyFuture(true);
                          if (!db) throw std::runtime_error("База нод закрыта до того, как сброс был применён");
                          return db->clearDeviceConfig().then([] { return true; });
                      })
                .unwrap();
        })
        .unwrap();
}
