#pragma once

#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The one-shot commands of the administration page.
enum class DeviceAction { reboot, shutdown, nodeDbReset, factoryResetConfig, factoryResetDevice };

// Sends a device command to the own node and, after a reset, brings the local node database in
// line with it.
class DeviceActions {
public:
    DeviceActions() = delete;

    // The admin message of an action: reboot, shut down and the factory resets after 5 seconds;
    // the node database reset with the keep-favourites flag.
    static durazodaze::AdminMessage message(DeviceAction action, bool keepFavourites);

    // Sends the action's message. Reboot and shutdown give whether the node took it
    // (acknowledged, or the link dropped after the radio had accepted it). A reset brings the
    // local data in line whether or not the node acknowledged it in time, and then gives true:
    // the node list loses its radio-only nodes and radio marks (favourites stay with
    // keepFavourites or for the router roles 2, 11 and 12), and a factory reset also deletes
    // every stored channel and configuration section. A SaveError of the write path (no link,
    // link lost before the radio took it, an error of the node) reaches the caller with nothing
    // changed.
    [[nodiscard]] static QFuture<bool> run(const AdminSettings& admin, AppDatabase& database, quint32 ownNodeNum,
                                           DeviceAction action, bool keepFavourites, int ownRole);

    // Whether the local node list keeps the favourites after a node database reset.
    static bool keepsFavourites(bool keepFavourites, int ownRole);
};
