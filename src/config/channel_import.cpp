/*
 * Turns a received channel set into a plan of slot writes, carries such a plan out, and builds the
 * set to share from stored slots. Planning only computes: it ends in an error or in the complete
 * list of Channel messages. That list then goes to the node as one transaction and reaches the
 * database only after the node acknowledged it. An add takes free slots among 1 to 7 and leaves
 * LoRa alone, while a replace covers all eight slots and the LoRa settings together.
 */
#include "config/channel_import.h"

#include "config/admin_settings.h"
#include "config/channel_edit.h"
#include "core/async/future_outcome.h"
#include "core/proto/message_builders.h"
#include "store/app_database.h"
#include "store/tables/mesh_channel.h"

#include <QPointer>

#include <algorithm>
#include <memory>

namespace {

ChannelImportPlan _refused(const QString& error, int usedSlots = 0) {
    ChannelImportPlan plan;
    plan.error = error;
    plan.usedSlots = usedSlots;
    return plan;
}

// Rows with role 0 count as free slots. With slots 0, 1 and 3 active and two channels to add, the
// free list is 2, 4, 5, 6, 7, so the channels go to 2 and 4 and usedSlots becomes 3 + 2 = 5.
ChannelImportPlan _planAdd(const durazodaze::ChannelSet& set, const QList<MeshChannel>& rows) {
    QList<MeshChannel> active;
    for (const MeshChannel& row : rows) {
        if (row.role > 0) active.append(row);
    }
    // Names are compared exactly, case included, and an empty name clashes with another empty one.
    // Clashes inside the set itself were ruled out by plan before this call.
    for (const durazodaze::ChannelSettings& settings : set.settings()) {
        const QString name = QString::fromStdString(settings.name());
        for (const MeshChannel& row : active) {
            if (row.name == name) {
                return _refused(QStringLiteral("На ноде уже есть канал «%1»")
                                    .arg(name.isEmpty() ? QStringLiteral("по умолчанию") : name));
            }
        }
    }
    QSet<qint64> used;
    for (const MeshChannel& row : active) used.insert(row.index);
    QList<int> free;
    // Starts at 1 because slot 0 belongs to the primary channel and everything added here is
    // written as secondary.
    for (int slot = 1; slot <= 7; ++slot) {
        if (!used.contains(slot)) free.append(slot);
    }
    const int count = set.settings_size();
    // Worked out before the space check so that a refusal carries it too: 7 used slots and 3 new
    // channels report 10, more than the radio has.
    const int usedSlots = int(used.size()) + count;
    if (free.size() < count)
        return _refused(
            QStringLiteral("Не хватает свободных слотов: нужно %1, свободно %2").arg(count).arg(free.size()),
            usedSlots);
    ChannelImportPlan plan;
    plan.usedSlots = usedSlots;
    for (int j = 0; j < count; ++j) {
        durazodaze::ChannelSettings settings = set.settings(j);
        if (!settings.has_module_settings()) *settings.mutable_module_settings() = makeModuleSettings();
        plan.channels.append(makeChannel(free.at(j), durazodaze::Channel_Role_SECONDARY, settings));
    }
    return plan;
}

}  // namespace

ChannelImportPlan ChannelImport::plan(const durazodaze::ChannelSet& set, const QList<MeshChannel>& rows,
                                      const std::optional<durazodaze::Config_LoRaConfig>& currentLora, bool add) {
    if (set.settings_size() == 0) return _refused(QStringLiteral("В ссылке нет каналов"));
    // Checked for both modes. An empty name counts like any other, so two unnamed channels are
    // refused.
    QSet<QString> names;
    for (const durazodaze::ChannelSettings& settings : set.settings()) {
        const QString name = QString::fromStdString(settings.name());
        if (names.contains(name)) return _refused(QStringLiteral("Имена каналов в ссылке повторяются"));
        names.insert(name);
    }
    // Branches off before the next two checks: an add is limited by the free slots instead of by
    // eight, and needs no LoRa settings.
    if (add) return _planAdd(set, rows);
    if (set.settings_size() > 8) return _refused(QStringLiteral("В ссылке больше 8 каналов"));
    if (!set.has_lora_config())
        return _refused(QStringLiteral("В ссылке нет настроек LoRa — каналы можно только добавить"));

    ChannelImportPlan plan;
    durazodaze::Config_LoRaConfig lora = set.lora_config();
    // Both fields follow the node even when it has them unset: clearing keeps the link's value
    // from slipping through. Without a current config the link's values stay.
    if (currentLora) {
        // The node keeps its own transmit power and MQTT consent.
        if (currentLora->has_config_ok_to_mqtt())
            lora.set_config_ok_to_mqtt(currentLora->config_ok_to_mqtt());
        else
            lora.clear_config_ok_to_mqtt();
        if (currentLora->has_tx_power())
            lora.set_tx_power(currentLora->tx_power());
        else
            lora.clear_tx_power();
    }
    plan.lora = lora;
    // Slots beyond the set are written as disabled, so no earlier channel survives a replace.
    // Three settings give slot 0 primary, 1 and 2 secondary, 3 to 7 disabled.
    for (int slot = 0; slot < 8; ++slot) {
        if (slot < set.settings_size()) {
            durazodaze::ChannelSettings settings = set.settings(slot);
            // Called for its side effect: the mutable accessor makes an empty module settings
            // message present.
            if (!settings.has_module_settings()) settings.mutable_module_settings();
            plan.channels.append(makeChannel(
                slot, slot == 0 ? durazodaze::Channel_Role_PRIMARY : durazodaze::Channel_Role_SECONDARY, settings));
        } else {
            plan.channels.append(makeChannel(slot, durazodaze::Channel_Role_DISABLED));
        }
    }
    plan.usedSlots = set.settings_size();
    return plan;
}

durazodaze::ChannelSet ChannelImport::share(const QList<MeshChannel>& rows, const QSet<int>& indexes,
                                            const std::optional<durazodaze::Config_LoRaConfig>& lora) {
    QList<MeshChannel> chosen;
    for (const MeshChannel& row : rows) {
        if (row.role >= 1 && indexes.contains(int(row.index))) chosen.append(row);
    }
    // The order matters to whoever imports the set, since a replace assigns slots by position:
    // stored slots 0, 2 and 5 arrive as 0, 1 and 2, and the first one becomes primary.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const MeshChannel& a, const MeshChannel& b) { return a.index < b.index; });
    durazodaze::ChannelSet set;
    for (const MeshChannel& row : chosen) *set.add_settings() = ChannelEdit::settingsOf(row);
    if (lora) *set.mutable_lora_config() = *lora;
    return set;
}

QFuture<bool> ChannelImport::apply(const AdminSettings& admin, AppDatabase& database, const ChannelImportPlan& plan) {
    if (plan.error) return readyFuture(false);
    QList<durazodaze::AdminMessage> messages;
    for (const durazodaze::Channel& channel : plan.channels) messages.append(makeAdminMessage({.setChannel = channel}));
    if (plan.lora) {
        durazodaze::Config config;
        *config.mutable_lora() = *plan.lora;
        messages.append(makeAdminMessage({.setConfig = config}));
    }
    // The database can be destroyed while the node is still answering; the guarded pointer then
    // reads null instead of dangling.
    const QPointer<AppDatabase> db(&database);
    // The continuation holds its own copy of the plan, because the caller's reference may be gone
    // when the answer comes.
    return admin.transaction(messages)
        .then([db, plan](bool ok) -> QFuture<bool> {
            if (!ok) return readyFuture(false);
            // The node has already acknowledged the channels here, so the future fails with an
            // exception; false would mean that nothing was acknowledged.
            if (!db) throw std::runtime_error("База нод закрыта до того, как каналы были сохранены");
            QFuture<void> chain = readyFuture();
            for (const durazodaze::Channel& channel : plan.channels) {
                // Each write starts after the previous one finished, in the database object's
                // thread. An exception in one skips the rest and reaches the caller through the
                // returned future.
                chain = chain.then(db.data(), [db, channel] { return db->upsertChannel(channel); }).unwrap();
            }
            if (plan.lora) {
                durazodaze::Config config;
                *config.mutable_lora() = *plan.lora;
                // Stored where every reader of the LoRa section looks: "config.lora".
                chain = chain.then(db.data(), [db, config] { return storeConfig(*db, QStringLiteral("lora"), config); })
                            .unwrap();
            }
            return chain.then([] { return true; });
        })
        .unwrap();
}
