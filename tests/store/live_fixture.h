#pragma once

#include "core/proto/messages.h"
#include "core/proto/wire.h"
#include "store/app_settings.h"
#include "store/live_settings.h"
#include "store/live_sources.h"
#include "store/queries/queries_fixture.h"
#include "store/tables/config_blobs_table.h"
#include "store/tables/setting_keys.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <memory>

// The node database of QueriesFixture behind LiveSources, as the provider container wires it,
// with a second node database (node 7) to switch to, and a recorder of what a model announced.
class LiveFixture : public QueriesFixture {
protected:
    void SetUp() override {
        QueriesFixture::SetUp();
        active = node.get();
        sources = std::make_unique<LiveSources>([this]() -> AppDatabase& { return *active; });
        sources->setActiveNodeNum(5);
    }

    void TearDown() override {
        sources.reset();
        other.reset();
        QueriesFixture::TearDown();
    }

    // Makes node 7 the active node database (opened on first switch); the old handle stays open.
    void switchToOther() {
        if (!other) other = open(QStringLiteral("node_7"), app.get());
        active = other.get();
        sources->setDatabaseChanged(7);
    }

    void setSetting(const QString& key, const QString& value) { awaitResult(app->setSetting(key, value)); }

    // The typed settings over `live`, written through the active node database as the program
    // writes them.
    std::unique_ptr<AppSettings> typedSettings(LiveSettings& live) {
        return std::make_unique<AppSettings>(live, [this](const QString& key, const QString& text) {
            return sources->database().setSetting(key, text);
        });
    }

    void storeLora(AppDatabase& db, durazodaze::Config_LoRaConfig_ModemPreset preset) {
        durazodaze::Config config;
        config.mutable_lora()->set_use_preset(true);
        config.mutable_lora()->set_modem_preset(preset);
        ConfigBlobsCompanion row;
        row.key = QStringLiteral("config.lora");
        row.data = writeToBuffer(config);
        row.updated = at(0);
        awaitResult(db.configBlobs().upsert(row));
    }

    // Counts the structural signals of a model: a reset must never happen for row changes.
    struct Signals {
        explicit Signals(QAbstractItemModel* model)
            : resets(model, &QAbstractItemModel::modelReset),
              inserts(model, &QAbstractItemModel::rowsInserted),
              removes(model, &QAbstractItemModel::rowsRemoved),
              moves(model, &QAbstractItemModel::rowsMoved),
              changes(model, &QAbstractItemModel::dataChanged) {}
        QSignalSpy resets, inserts, removes, moves, changes;
    };

    AppDatabase* active = nullptr;
    std::unique_ptr<AppDatabase> other;
    std::unique_ptr<LiveSources> sources;
};
