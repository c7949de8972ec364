// The backup page and the administration page through their controllers, without drawing: the
// export's save step and file, the import's file checks, review defaults and notes, progress and
// outcomes; the administration page's enabled states, the shutdown capability, the
// keep-favourites rule and the full factory reset's disconnection.
#include "config/device_profile.h"
#include "config/ui/admin_controller.h"
#include "config/ui/backup_controller.h"
#include "config/ui/profile_review.h"
#include "manage_fixture.h"
#include "store/sql/private_file.h"
#include "store/tables/my_node_table.h"
#include "support/queued_work.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

namespace {

// Returns an already finished future whatever duration is asked for, so a test that assigns it to
// the page's pause hook does not wait in real time between steps.
QFuture<void> noPause(std::chrono::milliseconds) { return QtFuture::makeReadyFuture(); }

// Each test gets its own temporary folder for the profiles it saves or opens. QTemporaryDir
// removes the folder with its content when the fixture is destroyed, so no file carries over to
// the next test.
class BackupPageTest : public ConfigUiFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first, because overriding SetUp replaces it: without this
        // call the context, fake dialogs and radio used by the tests would not get their
        // preparation.
        ConfigUiFixture::SetUp();
        folder = std::make_unique<QTemporaryDir>();
    }
    QString file(const QString& name) const { return folder->filePath(name); }
    // Writes raw bytes, so a test can also produce files that are no valid profile. ASSERT_TRUE
    // leaves just this helper when the file cannot be opened; the calling test is marked as failed
    // but goes on.
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    std::unique_ptr<QTemporaryDir> folder;
};

// Builds a plan entry with the parts the review shows: section, title and the late flag, which
// marks steps written last. The two remaining members stay empty.
ProfileItem item(ProfileSection section, const QString& title, bool late = false) {
    return ProfileItem{section, title, {}, late, {}};
}

}  // namespace

TEST(ProfileReviewTest, RowsTicksAndNotes) {
    ProfilePlan plan;
    // The channels come first here but last in the expected rows, and several items share a
    // section. This shows that the review orders sections itself and joins the titles of one
    // section into one row: seven items become four rows.
    plan.items = {item(ProfileSection::channels, "Каналы (2) и LoRa"),
                  item(ProfileSection::device, "Устройство"),
                  item(ProfileSection::device, "Питание"),
                  item(ProfileSection::security, "Ключи ноды и админ-доступ"),
                  item(ProfileSection::modules, "Телеметрия"),
                  item(ProfileSection::modules, "MQTT", true),
                  item(ProfileSection::modules, "Серийный порт", true)};
    plan.skipped = {"TAK — не поддерживается прошивкой", "Статус — нужна прошивка 2.7.20+"};
    ProfileReview review(plan);
    QAbstractItemModelTester tester(&review);

    // Parts in their order, each ticked except security.
    QStringList rows;
    // Each row is flattened to "label | steps | on/off", so a single list comparison covers the
    // order, the grouping and the default ticks together.
    for (int i = 0; i < review.rowCount(); ++i) {
        const QModelIndex at = review.index(i);
        rows << review.data(at, ProfileReview::LabelRole).toString() + " | " +
                    review.data(at, ProfileReview::StepsRole).toString() + " | " +
                    (review.data(at, ProfileReview::ChosenRole).toBool() ? "on" : "off");
    }
    EXPECT_EQ(rows, (QStringList{"Настройки устройства | Устройство, Питание | on",
                                 "Настройки модуля | Телеметрия, MQTT, Серийный порт | on",
                                 "Безопасность | Ключи ноды и админ-доступ | off",
                                 "Каналы и LoRa | Каналы (2) и LoRa | on"}));
    EXPECT_EQ(review.securityNote(),
              "Безопасность меняет ключи и админ-доступ ноды — включайте, только если это копия этой же ноды.");
    // Both late items belong to the modules section, whose row is ticked by default, so both are
    // named, in plan order. "Телеметрия" is in the same row but is not late and stays out of the
    // note.
    EXPECT_EQ(review.lastNote(),
              "Последними записываются: MQTT, Серийный порт. После них нода перезагрузится, связь "
              "ненадолго прервётся.");
    EXPECT_EQ(review.skippedNote(), "Пропущено: TAK — не поддерживается прошивкой; Статус — нужна прошивка 2.7.20+");
    EXPECT_EQ(review.rebootNote(), "После записи нода перезагрузится и подключение прервётся.");
    EXPECT_TRUE(review.canWrite());

    // Unticking the modules removes the note about the late steps.
    review.setChosen(1, false);
    // Row 1 is the modules row, which holds all the late items of this plan. With it unticked no
    // late step would be written, so the note has to go.
    EXPECT_TRUE(review.lastNote().isEmpty());
    for (int i = 0; i < review.rowCount(); ++i) review.setChosen(i, false);
    EXPECT_FALSE(review.canWrite());
    // Row 2 is security, the one part that starts unticked. Ticking it after clearing all rows
    // shows that chosen() follows the user's ticks rather than the defaults.
    review.setChosen(2, true);
    EXPECT_EQ(review.chosen(), QSet<ProfileSection>{ProfileSection::security});

    // Without security or skipped parts their notes are absent.
    ProfilePlan plain;
    plain.items = {item(ProfileSection::owner, "Владелец: A")};
    ProfileReview small(plain);
    EXPECT_TRUE(small.securityNote().isEmpty());
    EXPECT_TRUE(small.skippedNote().isEmpty());
    EXPECT_TRUE(small.lastNote().isEmpty());
    EXPECT_EQ(BackupController::progressLine(3, 12, "Сеть"), "3 / 12  Сеть");
}

TEST(PrivateFileTest, WritesWholeOwnerOnlyFilesOrNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.cfg");
    writePrivateFile(path, "secret");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "secret");
    // The mask keeps just the group and other bits, so an empty result means that nobody but the
    // owner can read or write. The stat check below is stricter: it compares all nine permission
    // bits with 0600.
    EXPECT_EQ(f.permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // The keyword struct is required here, since the function stat shares the name and would
    // otherwise hide the type.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A readable file that is replaced becomes owner-only too.
    ASSERT_TRUE(QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // The file was just widened to 0644. Writing into it in place would keep that mode, so the
    // expected 0600 shows that a replacement does not inherit the old permissions.
    writePrivateFile(path, "again");
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A place that cannot be written (under a file, not a folder): a reason, and nothing left
    // behind; an existing file stays as it was.
    const QString blocked = dir.filePath("plain-file");
    writePrivateFile(blocked, "kept");
    try {
        // "plain-file" is a regular file, so no path below it can be created. The line after this
        // call is reached just when nothing was thrown, and turns that into a test failure.
        writePrivateFile(blocked + "/b.cfg", "secret");
        ADD_FAILURE() << "no failure";
    } catch (const FileWriteError& e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
    }
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would also
    // break the comparison.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              (QStringList{"a.cfg", "plain-file"}));
    QFile kept(blocked);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
}

TEST_F(BackupPageTest, ExportAsksForAPathAndWritesTheProfile) {
    BackupController page(context.get());
    // Fixes the date that goes into the suggested file name: 5 March 2026 appears there as
    // 20260305, whatever day the test runs.
    page.today = [] { return QDate(2026, 3, 5); };
    ToastLog toasts;
    toasts.follow(&page);
    EXPECT_FALSE(page.hasOwnNode());
    EXPECT_FALSE(page.canExport());
    EXPECT_FALSE(page.canImport());
    // With no own node the export must stop before the dialog. The fake records a title as soon as
    // it is asked, so an empty list proves that no dialog was opened.
    page.exportProfile();
    QCoreApplication::processEvents();
    EXPECT_TRUE(files->titles.isEmpty());

    // The short name contains a space and a Cyrillic letter. The suggested file name below holds
    // "M-1ё": the space is dropped, the letter is kept.
    addNodeRow(5, "Моя нода", "M-1 ё");
    storeLora(*node, durazodaze::Config_LoRaConfig_ModemPreset_LONG_FAST);
    sources->setOwnNodeNum(5);
    EXPECT_TRUE(page.canExport());
    EXPECT_FALSE(page.canImport());  // the radio cannot send
    sources->setCanSend(true);
    EXPECT_TRUE(page.canImport());

    // Cancelled: nothing.
    page.exportProfile();
    // savePath is still unset, so the fake dialog answers with an empty optional, which stands for
    // a cancelled dialog.
    ASSERT_TRUE(waitFor([&] { return files->titles.size() == 1; }));
    EXPECT_EQ(files->titles[0], "Сохранить в файл");
    EXPECT_EQ(files->suggestedName, "Durazodaze_M-1ё_20260305_nodeConfig.cfg");
    // Lets work queued after the dialog's answer run before the toasts are checked; otherwise an
    // empty list could just mean that a toast had not been shown yet.
    ASSERT_TRUE(runQueuedWork());
    EXPECT_TRUE(toasts.shown.isEmpty());

    // Takes the name suggested to the cancelled dialog, as a user would who accepts it, and places
    // it in the test's folder.
    files->savePath = file(files->suggestedName);
    page.exportProfile();
    ASSERT_TRUE(waitFor([&] { return !toasts.shown.isEmpty(); }));
    // The log writes a toast as its kind, a colon and the text. In this file 1 goes with success,
    // 2 with failure and 0 with neutral information.
    EXPECT_EQ(toasts.shown, QStringList{"1:Настройки сохранены"});
    QFile saved(*files->savePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved bytes are parsed again instead of compared, so the test depends on the profile's
    // content and not on how it was serialized.
    const durazodaze::DeviceProfile profile = deviceprofile::parseProfile(saved.readAll());
    EXPECT_EQ(profile.long_name(), "Моя нода");
    EXPECT_TRUE(profile.config().has_lora());
    EXPECT_EQ(saved.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // A folder that cannot be written.
    files->savePath = "/proc/tarvolt-no-such-folder/x.cfg";
    // The path lies under /proc, where ordinary files and folders cannot be created, so the write
    // fails even when the tests run as root.
    page.exportProfile();
    ASSERT_TRUE(waitFor([&] { return toasts.shown.size() == 2; }));
    EXPECT_TRUE(toasts.shown[1].startsWith("2:Не удалось сохранить: ")) << toasts.shown[1].toStdString();
    // The toast must be longer than its fixed prefix, which means a reason follows. The reason's
    // wording is left open.
    EXPECT_GT(toasts.shown[1].size(), QString("2:Не удалось сохранить: ").size());
}

TEST_F(BackupPageTest, ImportChecksTheFileAndReviewsItsParts) {
    addNodeRow(5, "Моя", "MY");
    connectRadio();
    BackupController page(context.get());
    page.pause = noPause;
    ToastLog toasts;
    toasts.follow(&page);
    QSignalSpy reviews(&page, &BackupController::reviewRequested);

    // Cancelled open dialog: nothing.
    page.importProfile();
    ASSERT_TRUE(runQueuedWork());
    EXPECT_EQ(files->titles, QStringList{"Импорт настроек"});
    EXPECT_TRUE(toasts.shown.isEmpty());

    durazodaze::DeviceProfile truncatedSource;
    truncatedSource.set_long_name(std::string(300, 'x'));
    // The name's length prefix still announces 300 bytes, but after the cut to 100 at most 97 of
    // them can follow, so the parser runs out of data.
    const QByteArray truncated = QByteArray::fromStdString(truncatedSource.SerializeAsString()).left(100);
    writeFile("empty.cfg", {});
    // Five bytes past the limit. The expected toast speaks of the size, not the format, so the
    // size check has to win over parsing.
    writeFile("big.cfg", QByteArray(deviceprofile::maxFileSize + 5, '\x08'));
    writeFile("text.cfg", "привет, это не конфигурация");
    writeFile("truncated.cfg", truncated);
    // This file is a valid, non-empty message, but its single flag is nothing the import would
    // write. It therefore gets its own text instead of the one for unreadable files.
    durazodaze::DeviceProfile onlyFlag;
    onlyFlag.set_is_unmessagable(true);
    writeFile("flag.cfg", QByteArray::fromStdString(onlyFlag.SerializeAsString()));
    const QList<std::pair<QString, QString>> cases{
        {"empty.cfg", "2:Файл пустой"},
        {"big.cfg", "2:Файл слишком большой для конфигурации"},
        {"text.cfg", "2:Это не файл конфигурации Durazodaze"},
        {"truncated.cfg", "2:Это не файл конфигурации Durazodaze"},
        {"flag.cfg", "2:В файле нет настроек"},
    };
    for (const auto& [name, toast] : cases) {
        // Cleared for each case, so that the wait below ends on this file's toast and not on the
        // previous one.
        toasts.shown.clear();
        files->openPath = file(name);
        page.importProfile();
        ASSERT_TRUE(waitFor([&] { return !toasts.shown.isEmpty(); })) << name.toStdString();
        EXPECT_EQ(toasts.shown, QStringList{toast}) << name.toStdString();
        EXPECT_EQ(page.review(), nullptr);
    }
    toasts.shown.clear();
    files->openPath = file("vanished.cfg");
    page.importProfile();
    ASSERT_TRUE(waitFor([&] { return !toasts.shown.isEmpty(); }));
    EXPECT_TRUE(toasts.shown[0].startsWith("2:Не удалось открыть файл: ")) << toasts.shown[0].toStdString();
    // Counts over all the attempts above: neither the cancelled dialog nor a rejected file may ask
    // for a review.
    EXPECT_EQ(reviews.count(), 0);

    // A profile with device settings and security: reviewed, security unticked.
    durazodaze::Config_SecurityConfig security;
    security.set_private_key(std::string(32, 'p'));
    security.set_public_key(std::string(32, 'q'));
    durazodaze::Config own;
    *own.mutable_security() = security;
    storeConfig("config.security", own);
    // The stored row reaches the live configuration asynchronously. Waiting here makes sure the
    // node's own keys are known before the import starts.
    ASSERT_TRUE(waitFor([&] { return radioConfig->config("security")->config().has_value(); }));
    durazodaze::DeviceProfile profile;
    profile.mutable_config()->mutable_device()->set_role(durazodaze::Config_DeviceConfig_Role_CLIENT_MUTE);
    profile.mutable_config()->mutable_network()->set_wifi_enabled(true);
    // Calling mutable_security is enough to make the part present in the profile, even though the
    // flag is set to false. That is why the review lists security.
    profile.mutable_config()->mutable_security()->set_is_managed(false);
    writeFile("good.cfg", QByteArray::fromStdString(profile.SerializeAsString()));
    files->openPath = file("good.cfg");
    page.importProfile();
    ASSERT_TRUE(waitFor([&] { return reviews.count() == 1; }));
    ProfileReview* review = page.review();
    ASSERT_NE(review, nullptr);
    QStringList labels;
    for (int i = 0; i < review->rowCount(); ++i)
        labels << review->data(review->index(i), ProfileReview::LabelRole).toString();
    EXPECT_EQ(labels, (QStringList{"Настройки устройства", "Сеть", "Безопасность"}));
    EXPECT_EQ(review->chosen(), (QSet<ProfileSection>{ProfileSection::device, ProfileSection::network}));
    EXPECT_FALSE(review->securityNote().isEmpty());

    // Writing: progress lines, then the outcome.
    QStringList progress;
    // Collects the progress lines as they appear. The changed signal can come without a new line,
    // so empty texts and direct repeats are dropped.
    QObject::connect(&page, &BackupController::changed, &page, [&] {
        if (!page.progress().isEmpty() && (progress.isEmpty() || progress.last() != page.progress()))
            progress << page.progress();
    });
    // Forgets earlier messages, so the search for a security message below covers just what this
    // write sends.
    radio.sent.clear();
    page.write();
    // The review has to be gone as soon as write() returns, before any step is answered, so the
    // same review cannot be written twice.
    EXPECT_EQ(page.review(), nullptr);
    ASSERT_TRUE(waitFor([&] { return !toasts.shown.isEmpty() && !page.busy(); }));
    // The last toast is read because the log still begins with the one about the vanished file.
    EXPECT_EQ(toasts.shown.last(), "1:Настройки записаны, нода перезагрузится");
    EXPECT_TRUE(page.progress().isEmpty());
    EXPECT_TRUE(progress.contains("2 / 2  Сохранение на ноде")) << progress.join(" | ").toStdString();
    bool securitySent = false;
    for (const durazodaze::AdminMessage& m : radio.messages())
        securitySent = securitySent || (m.has_set_config() && m.set_config().has_security());
    EXPECT_FALSE(securitySent);

    // The node stops taking the steps: where it stopped.
    files->openPath = file("good.cfg");
    page.importProfile();
    ASSERT_TRUE(waitFor([&] { return reviews.count() == 2; }));
    // Set after the review has arrived, so the timeout affects the write and not the import before
    // it.
    radio.result = DeliveryResult{DeliveryStatus::timeout};
    page.write();
    ASSERT_TRUE(waitFor([&] { return !page.busy() && toasts.shown.last().startsWith("2:Остановлено на «"); }));
    // No delivery succeeds in this run, so the message must not claim that the main part was
    // saved.
    EXPECT_FALSE(toasts.shown.last().contains("основное сохранено"));

    // Closing the review without an answer writes nothing.
    radio.sent.clear();
    page.importProfile();
    ASSERT_TRUE(waitFor([&] { return reviews.count() == 3; }));
    page.dismissReview();
    EXPECT_EQ(page.review(), nullptr);
    page.write();
    ASSERT_TRUE(runQueuedWork());
    EXPECT_TRUE(radio.sent.isEmpty());
}

TEST_F(ConfigUiFixture, AdministrationEnabledStates) {
    AdminController page(context.get());
    ToastLog toasts;
    toasts.follow(&page);
    struct Case {
        std::optional<quint32> own;
        bool canSend;
        bool enabled;
    };
    // The four combinations of own node and ability to send: the page is enabled just when both
    // are there. The last case leaves node 5 set, so below the missing ability to send is what
    // disables the commands.
    for (const Case& c : {Case{std::nullopt, false, false}, Case{std::nullopt, true, false}, Case{5, false, false},
                          Case{5, true, true}}) {
        sources->setOwnNodeNum(c.own);
        sources->setCanSend(c.canSend);
        EXPECT_EQ(page.enabled(), c.enabled);
        EXPECT_EQ(page.hasOwnNode(), c.own.has_value());
    }
    // Disabled commands send nothing.
    sources->setCanSend(false);
    page.run(AdminController::Reboot);
    // A disabled page refuses silently. The toast about missing shutdown support, expected in the
    // next test, belongs to an enabled page whose node lacks the capability.
    EXPECT_FALSE(page.askShutdown());
    QCoreApplication::processEvents();
    EXPECT_TRUE(radio.sent.isEmpty());
    EXPECT_TRUE(toasts.shown.isEmpty());

    // Favourites are locked for the router roles only.
    for (const auto& [role, locked] :
         QList<std::pair<int, bool>>{{0, false}, {1, false}, {2, true}, {3, false}, {11, true}, {12, true}})
        EXPECT_EQ(AdminController::rolesKeepFavourites(role), locked) << role;
}

TEST_F(ConfigUiFixture, AdministrationCommands) {
    // The last argument, 2, is the role, one of those that lock favourites. The page learns it
    // from the database asynchronously, hence the wait below.
    addNodeRow(5, "Моя", "MY", 2);
    connectRadio();
    AdminController page(context.get());
    ToastLog toasts;
    toasts.follow(&page);
    ASSERT_TRUE(waitFor([&] { return page.favouritesLocked(); }));

    // Without the shutdown capability: the info toast, nothing sent.
    EXPECT_FALSE(page.askShutdown());
    EXPECT_EQ(toasts.shown, QStringList{"0:Выключение не поддерживается на этом устройстве"});
    EXPECT_TRUE(radio.sent.isEmpty());
    durazodaze::DeviceMetadata metadata;
    metadata.set_can_shutdown(true);
    // The serialized metadata is inserted as an SQL blob literal, X'...', which takes hex digits.
    exec(*node, QStringLiteral("INSERT INTO my_node (id, my_node_num, metadata) VALUES (0, 5, X'%1')")
                    .arg(QString::fromLatin1(writeToBuffer(metadata).toHex())));
    // The row was inserted with plain SQL, so the change of my_node is announced by hand for those
    // who watch the table.
    node->database().run([](SqlConnection& c) { c.notifyTablesChanged({QStringLiteral("my_node")}); });
    ASSERT_TRUE(waitFor([&] { return page.canShutdown(); }));
    EXPECT_TRUE(page.askShutdown());

    page.run(AdminController::Reboot);
    ASSERT_TRUE(waitFor([&] { return !page.busy(); }));
    EXPECT_EQ(toasts.shown.last(), "0:Команда отправлена");
    // Exactly one message also confirms that both askShutdown() calls sent nothing: asking is
    // separate from running the command.
    ASSERT_EQ(radio.messages().size(), 1);
    EXPECT_EQ(radio.messages()[0].reboot_seconds(), 5);

    // A router's reset keeps favourites on the node's side; the message carries the choice.
    page.run(AdminController::NodeDbReset, false);
    ASSERT_TRUE(waitFor([&] { return !page.busy(); }));
    // Checks that the reset command was sent at all. The value it carries is checked in the test
    // for the other roles at the end.
    EXPECT_TRUE(radio.messages().last().has_nodedb_reset());

    // Not acknowledged in time: a reset counts as sent all the same (the node may have applied it
    // before answering); the full factory reset disconnects.
    radio.result = DeliveryResult{DeliveryStatus::timeout};
    page.run(AdminController::FactoryResetDevice);
    ASSERT_TRUE(waitFor([&] { return !page.busy(); }));
    EXPECT_EQ(toasts.shown.last(), "0:Команда отправлена");
    EXPECT_EQ(radio.messages().last().factory_reset_device(), 5);
    EXPECT_EQ(disconnects, 1);

    // The other reset does not disconnect.
    page.run(AdminController::FactoryResetConfig);
    ASSERT_TRUE(waitFor([&] { return !page.busy(); }));
    // The count stays at 1 from the full reset before, so resetting the configuration alone added
    // no disconnection.
    EXPECT_EQ(disconnects, 1);

    // The link went before the command: the failure's text, nothing locked.
    radio.own.reset();
    page.run(AdminController::Shutdown);
    ASSERT_TRUE(waitFor([&] { return !page.busy(); }));
    EXPECT_TRUE(toasts.shown.last().startsWith("2:")) << toasts.shown.last().toStdString();
}

TEST_F(ConfigUiFixture, AFullFactoryResetDisconnectsAfterThePageIsGone) {
    connectRadio();
    auto page = std::make_unique<AdminController>(context.get());
    radio.result = DeliveryResult{DeliveryStatus::timeout};
    page->run(AdminController::FactoryResetDevice);
    // The controller is destroyed right after the command starts, before the test itself runs any
    // events. The disconnection must therefore come from work that outlives the page.
    page.reset();
    ASSERT_TRUE(waitFor([&] { return disconnects == 1; }));
}

TEST_F(ConfigUiFixture, NodeDbResetWithoutFavouritesForOtherRoles) {
    addNodeRow(5, "Моя", "MY", 0);
    // A favourite node besides the own one, so the reset has something that the choice about
    // favourites applies to.
    addNodeRow(9, "Избранная", "FV", 0, true);
    connectRadio();
    AdminController page(context.get());
    EXPECT_FALSE(page.favouritesLocked());
    page.run(AdminController::NodeDbReset, false);
    ASSERT_TRUE(waitFor([&] { return !page.busy(); }));
    // The false passed to run() arrives as the value of the command, since role 0 leaves the
    // choice to the user.
    EXPECT_FALSE(radio.messages().last().nodedb_reset());
}
