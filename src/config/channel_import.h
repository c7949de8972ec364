#pragma once

#include "config/channel_import_plan.h"

#include <QFuture>
#include <QList>
#include <QSet>

class AdminSettings;
class AppDatabase;
struct MeshChannel;

// Channel sets in and out of the radio's slots: planning an import (added to the free slots, or
// replacing every slot together with the LoRa settings), the set to share from the stored slots,
// and writing a plan in one edit transaction.
class ChannelImport {
public:
    ChannelImport() = delete;

    static ChannelImportPlan plan(const durazodaze::ChannelSet& set, const QList<MeshChannel>& rows,
                                  const std::optional<durazodaze::Config_LoRaConfig>& currentLora, bool add);
    // The active stored slots among `indexes`, by index, with the LoRa settings when given.
    static durazodaze::ChannelSet share(const QList<MeshChannel>& rows, const QSet<int>& indexes,
                                        const std::optional<durazodaze::Config_LoRaConfig>& lora);
    // Writes the plan's channels (and LoRa settings) inside the radio's edit bracket; when every
    // message was acknowledged, stores the slots and the LoRa section ("config.lora"). False, with
    // nothing stored, for a plan with an error or a node that did not acknowledge.
    [[nodiscard]] static QFuture<bool> apply(const AdminSettings& admin, AppDatabase& database,
                                             const ChannelImportPlan& plan);
};
