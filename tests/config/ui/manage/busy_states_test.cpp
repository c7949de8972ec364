// The settings pages while a command is out: the radio has not answered yet, the page says it is
// busy, its controls are off, and pressing again sends nothing more. Once the answer is in, the
// controls come back. The radio here holds every answer until the test releases it.
#include "config/channel_link.h"
#include "config/device_profile.h"
#include "config/ui/admin_controller.h"
#include "config/ui/backup_controller.h"
#include "config/ui/channel_import_controller.h"
#include "config/ui/profile_review.h"
#include "manage_fixture.h"
#include "store/tables/my_node_table.h"
#include "support/queued_work.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QFuture<void> withoutPause(std::chrono::milliseconds) { return QtFuture::makeReadyFuture(); }

class BusyPagesTest : public ConfigUiFixture {
protected:
    // Lets queued work run, to show that nothing more is sent.
    static void settle() { ASSERT_TRUE(runQueuedWork()); }
};

}  // namespace

TEST_F(BusyPagesTest, AdministrationRefusesEveryCommandWhileOneIsOutstanding) {
    connectRadio();
    durazodaze::DeviceMetadata metadata;
    metadata.set_can_shutdown(true);
    exec(*node, QStringLiteral("INSERT INTO my_node (id, my_node_num, metadata) VALUES (0, 5, X'%1')")
                    .arg(QString::fromLatin1(writeToBuffer(metadata).toHex())));
    node->database().run([](SqlConnection& c) { c.notifyTablesChanged({QStringLiteral("my_node")}); });
    AdminController page(context.get());
    ToastLog toasts;
    toasts.follow(&page);
    ASSERT_TRUE(waitFor([&] { return page.canShutdown(); }));
    QSignalSpy changes(&page, &AdminController::changed);

    radio.hold = true;
    page.run(AdminController::Reboot);
    ASSERT_TRUE(waitFor([&] { return radio.held.size() == 1; }));
    // The buttons bind `enabled`: it went off, and the page was told.
    EXPECT_TRUE(page.busy());
    EXPECT_FALSE(page.enabled());
    EXPECT_GE(changes.count(), 1);
    // A second press of any command, the shutdown question included, sends nothing.
    EXPECT_FALSE(page.askShutdown());
    for (const int action : {AdminController::Reboot, AdminController::Shutdown, AdminController::NodeDbReset,
                             AdminController::FactoryResetConfig, AdminController::FactoryResetDevice}) {
        page.run(action);
    }
    settle();
    EXPECT_EQ(radio.sent.size(), 1);
    EXPECT_EQ(disconnects, 0);
    EXPECT_TRUE(toasts.shown.isEmpty());

    // The answer: the commands come back, and the next one goes out.
    changes.clear();
    ASSERT_TRUE(radio.answerHeld());
    ASSERT_TRUE(waitFor([&] { return !page.busy(); }));
    EXPECT_TRUE(page.enabled());
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(toasts.shown, QStringList{"0:Команда отправлена"});
    page.run(AdminController::Reboot);
    ASSERT_TRUE(waitFor([&] { return radio.sent.size() == 2; }));
    radio.answerHeld();
}

TEST_F(BusyPagesTest, ABackupBeingWrittenRefusesAnotherImport) {
    addNodeRow(5, "Моя", "MY");
    connectRadio();
    QTemporaryDir folder;
    durazodaze::DeviceProfile profile;
    profile.mutable_config()->mutable_device()->set_role(durazodaze::Config_DeviceConfig_Role_CLIENT_MUTE);
    QFile file(folder.filePath(QStringLiteral("good.cfg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(profile.SerializeAsString()));
    file.close();

    BackupController page(context.get());
    page.pause = withoutPause;
    ToastLog toasts;
    toasts.follow(&page);
    QSignalSpy reviews(&page, &BackupController::reviewRequested);
    files->openPath = file.fileName();
    page.importProfile();
    ASSERT_TRUE(waitFor([&] { return reviews.count() == 1; }));
    EXPECT_TRUE(page.canImport());

    radio.hold = true;
    page.write();
    ASSERT_TRUE(waitFor([&] { return radio.held.size() == 1; }));
    EXPECT_TRUE(page.busy());
    EXPECT_FALSE(page.canImport());
    // "Импорт" pressed again: no file dialog, no second review, nothing written.
    const qsizetype dialogs = files->titles.size();
    page.importProfile();
    page.write();
    settle();
    EXPECT_EQ(files->titles.size(), dialogs);
    EXPECT_EQ(reviews.count(), 1);
    EXPECT_EQ(radio.sent.size(), 1);

    // Every step answered: done, and importing is possible again.
    ASSERT_TRUE(waitFor([&] {
        radio.answerHeld();
        return !page.busy();
    }));
    EXPECT_TRUE(page.canImport());
    EXPECT_EQ(toasts.shown.last(), "1:Настройки записаны, нода перезагрузится");
}

TEST_F(BusyPagesTest, AChannelImportBeingWrittenRefusesAnother) {
    storeChannel(0, 1, "", QByteArray(1, 1));
    connectRadio();
    ChannelImportController page(context.get());
    ToastLog toasts;
    toasts.follow(&page);
    QSignalSpy asked(&page, &ChannelImportController::confirmRequested);
    std::vector<durazodaze::ChannelSettings> settings{makeChannelSettings("Север", QByteArray(32, 'n'))};
    durazodaze::Config_LoRaConfig lora;
    lora.set_use_preset(true);
    lora.set_region(durazodaze::Config_LoRaConfig_RegionCode_EU_868);
    const QString link = ChannelLink::encode(makeChannelSet(settings, lora), true);
    ASSERT_TRUE(waitFor([&] {
        page.setText(link);
        return page.canSave();
    }));

    radio.hold = true;
    page.requestImport();
    ASSERT_EQ(asked.count(), 1);
    page.confirm();
    ASSERT_TRUE(waitFor([&] { return radio.held.size() == 1; }));
    EXPECT_TRUE(page.busy());
    EXPECT_FALSE(page.canSave());
    // The save button pressed again: no second question, nothing more sent.
    page.requestImport();
    page.confirm();
    settle();
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(radio.sent.size(), 1);

    ASSERT_TRUE(waitFor([&] {
        radio.answerHeld();
        return !page.busy();
    }));
    EXPECT_EQ(toasts.shown.last(), "1:Каналы сохранены");
}
