// A provider container over a temporary documents folder, for the settings screens' controllers.
#pragma once

#include "app/provider_container.h"
#include "core/transport/fakes/future_wait.h"
#include "settings/setting_values.h"
#include "store/app_database.h"
#include "store/live_settings.h"
#include "support/memory_secret_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMetaProperty>
#include <QSignalSpy>

#include <functional>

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

// Runs the action and waits until the property reads `expected`; true when its change signal
// fired on the way, so that a page bound to the property shows the new value.
inline bool tellsChange(QObject& object, const char* name, const std::function<void()>& act, const QVariant& expected) {
    const QMetaObject* type = object.metaObject();
    const QMetaProperty property = type->property(type->indexOfProperty(name));
    if (!property.isValid() || !property.hasNotifySignal()) {
        ADD_FAILURE() << type->className() << "." << name << " has no change signal";
        return false;
    }
    QSignalSpy told(&object, property.notifySignal());
    act();
    if (!waitUntil([&] { return property.read(&object) == expected; })) {
        ADD_FAILURE() << type->className() << "." << name << " reads "
                      << property.read(&object).toString().toStdString() << ", not "
                      << expected.toString().toStdString();
        return false;
    }
    return !told.isEmpty();
}
