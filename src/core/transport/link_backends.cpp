/*
 * Holds the central only weakly, so the last user's release destroys it and a later call makes a
 * new one.
 */
#include "core/transport/link_backends.h"

#include "core/transport/qt_ble_central.h"

std::shared_ptr<BleCentral> systemBleCentral() {
    static std::weak_ptr<BleCentral> shared;
    if (auto central = shared.lock()) return central;
    auto central = std::make_shared<QtBleCentral>();
    shared = central;
    return central;
}
