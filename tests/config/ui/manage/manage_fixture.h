// Helpers of the settings screens' controller tests: the live node database of LiveFixture as
// the screens see it, a scripted radio behind the admin write path, scripted file dialogs, and a
// recorder of the toasts a controller asks for.
#pragma once

#include "config/config_fixture.h"
#include "config/ui/config_context.h"
#include "config/ui/fake_file_dialogs.h"
#include "core/proto/message_builders.h"
#include "settings/radio_config.h"
#include "store/live_fixture.h"
#include "store/live_preset.h"

#include <QStringList>

#include <memory>

// The toasts a controller asked for, as "kind:text".
struct ToastLog {
    QStringList shown;

    template <class Controller>
    void follow(Controller* controller) {
        QObject::connect(controller, &Controller::toast, controller,
                         [this](const QString& text, int kind) { shown << QString::number(kind) + ':' + text; });
    }
};

class ConfigUiFixture : public LiveFixture {
protected:
    void SetUp() override {
        LiveFixture::SetUp();
        preset = std::make_unique<LivePreset>(*sources);
        radioConfig = std::make_unique<RadioConfig>(*sources);
        files = std::make_shared<FakeFileDialogs>();
        ConfigContext::Values values;
        values.sources = sources.get();
        values.preset = preset.get();
        values.radioConfig = radioConfig.get();
        values.admin = &admin;
        values.disconnect = [this] { ++disconnects; };
        values.files = files;
        context = std::make_unique<ConfigContext>(values);
    }

    void TearDown() override {
        context.reset();
        radioConfig.reset();
        preset.reset();
        LiveFixture::TearDown();
    }

    // The radio reported itself and can send.
    void connectRadio(quint32 own = 5) {
        sources->setOwnNodeNum(own);
        sources->setCanSend(true);
    }

    void addNodeRow(qint64 num, const QString& longName, const QString& shortName = {}, qint64 role = 0,
                    bool favorite = false) {
        NodesCompanion row;
        row.num = num;
        row.longName = longName;
        row.shortName = shortName;
        row.role = role;
        row.isFavorite = favorite;
        row.onRadio = true;
        awaitResult(node->nodes().insert(row));
    }

    void storeChannel(int index, int role, const QString& name, const QByteArray& psk) {
        awaitResult(
            node->upsertChannel(makeChannel(index, durazodaze::Channel_Role(role), makeChannelSettings(name, psk))));
    }

    void storeConfig(const QString& key, const google::protobuf::Message& message) {
        ConfigBlobsCompanion row;
        row.key = key;
        row.data = writeToBuffer(message);
        row.updated = at(0);
        awaitResult(node->configBlobs().upsert(row));
    }

    ScriptedRadio radio;
    AdminSettings admin = radio.admin();
    std::unique_ptr<LivePreset> preset;
    std::unique_ptr<RadioConfig> radioConfig;
    std::shared_ptr<FakeFileDialogs> files;
    std::unique_ptr<ConfigContext> context;
    int disconnects = 0;
};
