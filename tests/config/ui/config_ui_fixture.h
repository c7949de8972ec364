// The radio settings screens' controllers over a real node database: the live sources and
// stored configuration of the store tests, and a scripted radio behind the configuration writes.
#pragma once

#include "config/admin_settings.h"
#include "config/config_fixture.h"
#include "config/ui/config_context.h"
#include "core/proto/wire.h"
#include "settings/radio_config.h"
#include "store/live_fixture.h"
#include "store/tables/channels_table.h"
#include "store/tables/config_blobs_table.h"

#include <memory>

class ConfigUiFixture : public LiveFixture {
protected:
    void SetUp() override {
        LiveFixture::SetUp();
        radioConfig = std::make_unique<RadioConfig>(*sources);
        admin = std::make_unique<AdminSettings>(radio.admin());
        values.sources = sources.get();
        values.radioConfig = radioConfig.get();
        values.admin = admin.get();
    }
    void TearDown() override {
        _context.reset();
        radioConfig.reset();
        LiveFixture::TearDown();
    }

    // The screens' context over `values`, made on first use: a test changes the values before.
    ConfigContext* context() {
        if (!_context) _context = std::make_unique<ConfigContext>(values);
        return _context.get();
    }

    // The radio reported itself (own node 5) and is ready or not.
    void connectRadio(bool canSend = true) {
        sources->setOwnNodeNum(quint32(me));
        sources->setCanSend(canSend);
    }
    void storeBlob(const QString& key, const QByteArray& data) {
        ConfigBlobsCompanion row;
        row.key = key;
        row.data = data;
        row.updated = at(0);
        awaitResult(node->configBlobs().upsert(row));
    }
    void storeConfig(const durazodaze::Config& config, const QString& name) {
        storeBlob(QStringLiteral("config.") + name, writeToBuffer(config));
    }
    void storeModule(const durazodaze::ModuleConfig& config, const QString& name) {
        storeBlob(QStringLiteral("module.") + name, writeToBuffer(config));
    }
    std::optional<ConfigBlob> blob(const QString& key) { return awaitResult(node->configBlobs().get(key)); }
    void storeHopLimit(int hops) {
        durazodaze::Config config;
        config.mutable_lora()->set_hop_limit(hops);
        config.mutable_lora()->set_use_preset(true);
        config.mutable_lora()->set_region(durazodaze::Config_LoRaConfig_RegionCode_EU_868);
        storeConfig(config, QStringLiteral("lora"));
    }
    void storePrimary(const QByteArray& psk) {
        durazodaze::Channel channel;
        channel.set_index(0);
        channel.set_role(durazodaze::Channel_Role_PRIMARY);
        channel.mutable_settings()->set_psk(psk.toStdString());
        awaitResult(node->upsertChannel(channel));
    }

    ScriptedRadio radio;
    std::unique_ptr<AdminSettings> admin;
    std::unique_ptr<RadioConfig> radioConfig;
    ConfigContext::Values values;

private:
    std::unique_ptr<ConfigContext> _context;
};
