// A provider container over a temporary documents folder, for the settings screens' controllers.
#pragma once

#include "app/provider_container.h"
#include "core/transport/fakes/future_wait.h"
#include "settings/setting_values.h"
#include "store/app_database.h"
#include "store/live_settings.h"
#include "support/memory_secret_store.h"
#include "support/temp_dir.h"

#include <QDir>

#include <memory>

class SettingsFixture : public TempDirTest {
protected:
    void SetUp() override { makeProviders({}); }
    void TearDown() override { providers.reset(); }

    void makeProviders(ProviderContainer::Options options) {
        ASSERT_TRUE(QDir().mkpath(path("Documents")));
        options.documentsFolder = path("Documents");
        options.journalFolder = path("logs");
        options.nodeDbCloseDelay = std::chrono::milliseconds(200);
        options.secretStore = std::make_shared<MemorySecretStore>();
        providers = std::make_unique<ProviderContainer>(options);
        ASSERT_TRUE(waitForFuture(providers->prepareNodeDb()));
        ASSERT_TRUE(waitUntil([&] { return providers->liveSettings().ready(); }));
    }

    void store(const QString& key, const QString& value) {
        // Another writer: straight into the settings table.
        ASSERT_TRUE(waitForFuture(providers->databaseProvider().setSetting(key, value)));
        ASSERT_TRUE(waitUntil([&] { return providers->liveSettings().value(key) == value; }));
    }

    std::optional<QString> setting(const QString& key) { return providers->liveSettings().value(key); }

    std::unique_ptr<ProviderContainer> providers;
};
