#pragma once

#include "core/proto/messages.h"

#include <QList>
#include <QString>

#include <optional>

// How a received channel set goes into the radio's eight slots: the slots to write (all eight
// for a replace, the new ones for an add; none when there is an error), the LoRa settings a
// replace writes, why the import cannot be done, and the number of used slots afterwards.
struct ChannelImportPlan {
    QList<durazodaze::Channel> channels;
    std::optional<durazodaze::Config_LoRaConfig> lora;
    std::optional<QString> error;
    int usedSlots = 0;
};
