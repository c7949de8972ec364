// The extra views' controllers without drawing: the node text tile's counter and save rules,
// the key tiles' enabled states and backups in a secure store kept in memory, the fixed position
// picker's rules and the MQTT proxy card's traffic line.
#include "app/provider_container.h"
#include "config/key_backup_file.h"
#include "config/key_backup_store.h"
#include "config/security_key.h"
#include "config/security_section.h"
#include "config/settings_form.h"
#include "config/ui/fake_file_dialogs.h"
#include "config/ui/fixed_position_choice.h"
#include "config/ui/fixed_position_picker_controller.h"
#include "config/ui/fixed_position_tile_controller.h"
#include "config/ui/mqtt_proxy_card_controller.h"
#include "config/ui/node_text_tile_controller.h"
#include "config/ui/security_keys_controller.h"
#include "mesh/position_source.h"
#include "support/memory_secret_store.h"
#include "support/queued_work.h"

#include "config_ui_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Adds backups of keys to the fixture, kept in a secret store in memory. SetUp only fills
// `values`, and the context is built from them on the first context() call, so a test can still
// change a source before it creates its first controller.
class ExtrasTest : public ConfigUiFixture {
protected:
    void SetUp() override {
        ConfigUiFixture::SetUp();
        keyStore = std::make_unique<KeyBackupStore>(secrets);
        // The callback reads the `keyStore` member at each call, so it hands out whatever store
        // the fixture holds at that moment and gives null once TearDown has reset it.
        values.keyBackups = [this] { return keyStore.get(); };
    }
    void TearDown() override {
        keyStore.reset();
        ConfigUiFixture::TearDown();
    }

    // Shared with the backup store built in SetUp: a test that switches this object to unreachable
    // makes the store behind the controllers fail as well.
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::unique_ptr<KeyBackupStore> keyStore;
};

// Generates a new key at each call. The tests rely on two calls giving different keys when they
// tell the own key from another node's.
QString validKey() { return SecurityKey::encode(SecurityKey::generatePrivate()); }

// Collects the toasts of a controller. The signal is named by its text, so one helper serves
// controllers of different classes; the signature must match theirs exactly, or the spy records
// nothing.
struct Toasts {
    explicit Toasts(QObject* controller) : spy(controller, SIGNAL(toast(QString, int))) {}
    // Gives an empty string before the first toast, so a wait may compare the last text from the
    // start without checking the count.
    QString last() const { return spy.isEmpty() ? QString() : spy.last().at(0).toString(); }
    QSignalSpy spy;
};

// A location service of the computer that answers at once: with its position while on.
class FixedSpotSource : public PositionSource {
public:
    bool on = true;
    // Counts the position requests, which lets a test show that a service that is switched off was
    // not asked at all.
    int asked = 0;
    bool enabled() override { return on; }
    QFuture<SourcePosition> currentPosition(std::chrono::milliseconds) override {
        ++asked;
        // The future is already finished and the time limit is ignored, so a test never waits for
        // a position. The three numbers come back in the sent command as latitude, longitude and
        // altitude.
        return QtFuture::makeReadyFuture(SourcePosition{59.5, 30.3, 12.0});
    }
};

// What the killed writer writes in each round: big enough that a kill finds it writing.
constexpr qsizetype kKilledWriterBytes = 8 * 1024 * 1024;

// The security page's key tiles over a form of its two keys, both empty.
class KeyTilesTest : public ExtrasTest {
protected:
    void SetUp() override {
        ExtrasTest::SetUp();
        // The file dialogs have to be in `values` before the next line calls context() for the
        // first time; a context that is already made would not be rebuilt with them.
        values.files = files;
        keys = std::make_unique<SecurityKeysController>(context());
        keys->setForm(&model);
        toasts = std::make_unique<Toasts>(keys.get());
    }
    void TearDown() override {
        // Taken down from the user to the used: the spy watches the controller, and the controller
        // works with the context and the backup store that the base classes release afterwards.
        toasts.reset();
        keys.reset();
        ExtrasTest::TearDown();
    }

    // Declared before the model that is built over it, so it also outlives the model. The tests
    // edit this form directly and read the controller's restored keys back from it.
    SettingsForm form{SecuritySection::fields(true), {{"privateKey", ""}, {"publicKey", ""}}};
    SettingsFormModel model{form};
    std::shared_ptr<FakeFileDialogs> files = std::make_shared<FakeFileDialogs>();
    std::unique_ptr<SecurityKeysController> keys;
    std::unique_ptr<Toasts> toasts;
};

}  // namespace

TEST_F(ExtrasTest, NodeTextCounterAndSaveRules) {
    struct Case {
        const char* key;
        QString content;
        const char* counter;
        const char* error;
    };
    // The first two rows stand on either side of the ringtone limit. Canned messages are counted
    // in UTF-8 bytes: 101 Cyrillic letters take 2 bytes each, which makes 202 and exceeds 200,
    // while "Да|Нет" is 5 letters of 2 bytes plus a 1-byte bar, so 11.
    const Case cases[] = {
        {"ringtone", QString(231, QLatin1Char('a')), "231/230", "Не длиннее 230 символов"},
        {"ringtone", QString(230, QLatin1Char('a')), "230/230", ""},
        {"cannedMessages", QString(101, QChar(0x0416)), "202/200", "Не длиннее 200 байт"},
        {"cannedMessages", QStringLiteral("Да|Нет"), "11/200", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        // A tile of its own for each row, so no text or error carries over. The radio is not
        // connected here: whether a text can be saved depends on the text, not on the connection.
        NodeTextTileController tile(context());
        tile.setTextKey(QString::fromUtf8(c.key));
        tile.edit(c.content);
        EXPECT_EQ(tile.counter(), QString::fromUtf8(c.counter));
        EXPECT_EQ(tile.error(), QString::fromUtf8(c.error));
        EXPECT_EQ(tile.canSave(), QString::fromUtf8(c.error).isEmpty());
    }
}

// Walks one tile through its life: the request for the text, a stored copy arriving over unsaved
// typing, then a save that times out, one that is acknowledged and one without a node.
TEST_F(ExtrasTest, NodeTextFollowsTheStoredCopyAndSavesOnItsOwn) {
    connectRadio();
    NodeTextTileController tile(context());
    tile.setTextKey(QStringLiteral("ringtone"));
    // The node was asked for the text.
    ASSERT_EQ(radio.messages().size(), 1);
    // Choosing the text key is enough to send the request, and it is sent at once: the test checks
    // it without waiting.
    EXPECT_TRUE(radio.messages().first().get_ringtone_request());
    // Nothing stored: empty, and an empty content cannot be saved.
    EXPECT_EQ(tile.content(), QString());
    EXPECT_FALSE(tile.canSave());

    tile.edit(QStringLiteral("d=4:c"));
    // The stored row reaches the tile through the live source, so the new content has to be waited
    // for. It becomes the text that later edits are compared with.
    storeBlob(QStringLiteral("ringtone"), QByteArray("d=8:e"));
    ASSERT_TRUE(waitFor([&] { return tile.content() == QStringLiteral("d=8:e"); }));  // typing is replaced
    EXPECT_FALSE(tile.canSave());                                                     // unchanged
    // The same empty content could not be saved above, when nothing was loaded. Now it differs
    // from the stored "d=8:e", so it counts as an edit.
    tile.edit(QString());
    EXPECT_TRUE(tile.canSave());  // clearing a loaded text is a change

    Toasts toasts(&tile);
    tile.edit(QStringLiteral("d=16:g"));
    // Scripts how the next write ends. A timeout must end the busy state with a toast of its own
    // and leave the typed text in the tile.
    radio.result = DeliveryResult{DeliveryStatus::timeout};
    tile.save();
    EXPECT_TRUE(tile.busy());
    ASSERT_TRUE(waitFor([&] { return !tile.busy(); }));
    EXPECT_EQ(toasts.last(), QStringLiteral("Нода не подтвердила"));
    radio.result = DeliveryResult{DeliveryStatus::acked};
    // Saved again with no edit in between: this works only because the failed save neither dropped
    // the text nor took it for stored.
    tile.save();
    ASSERT_TRUE(waitFor([&] { return !tile.busy(); }));
    EXPECT_EQ(toasts.last(), QStringLiteral("Сохранено"));
    // The toast alone does not prove that the text was stored, so the row is waited for
    // separately.
    ASSERT_TRUE(waitFor([&] { return blob("ringtone") && blob("ringtone")->data == QByteArray("d=16:g"); }));
    // With no own node the write cannot start, and the user sees the error's text after a prefix,
    // unlike the plain sentence for a timeout.
    radio.own.reset();
    tile.edit(QStringLiteral("d=32:a"));
    tile.save();
    ASSERT_TRUE(waitFor([&] { return !tile.busy(); }));
    EXPECT_EQ(toasts.last(), QStringLiteral("Ошибка: Нет соединения с нодой"));
}

TEST_F(ExtrasTest, ANodeTextBeingSavedTakesNoEditAndNoSecondSave) {
    connectRadio();
    NodeTextTileController tile(context());
    tile.setTextKey(QStringLiteral("ringtone"));
    // Starts before the edit, so the count checked below includes the signal of the edit as well
    // as that of the save.
    QSignalSpy changes(&tile, &NodeTextTileController::changed);
    tile.edit(QStringLiteral("d=4:c"));
    ASSERT_TRUE(tile.canSave());
    // Choosing the text key has already sent a request, so the messages of the save are counted
    // from here and not from zero.
    const qsizetype asked = radio.sent.size();

    // The radio keeps the message without answering, which holds the tile in its busy state for as
    // long as the checks need.
    radio.hold = true;
    tile.save();
    ASSERT_TRUE(waitFor([&] { return radio.held.size() == 1; }));
    // The field and the button bind `busy` and `canSave`: both turned, and the tile said so.
    EXPECT_TRUE(tile.busy());
    // The text still differs from the stored one, so it is the running save alone that forbids
    // another.
    EXPECT_FALSE(tile.canSave());
    EXPECT_GE(changes.count(), 2);
    // Typing and saving again while the node has not answered: nothing changes, nothing is sent.
    tile.edit(QStringLiteral("d=8:e"));
    tile.save();
    // Lets queued work run first. A second message sent with a delay would otherwise escape the
    // count below.
    ASSERT_TRUE(runQueuedWork());
    EXPECT_EQ(tile.content(), QStringLiteral("d=4:c"));
    EXPECT_EQ(radio.sent.size(), asked + 1);

    ASSERT_TRUE(radio.answerHeld());
    ASSERT_TRUE(waitFor([&] { return !tile.busy(); }));
    tile.edit(QStringLiteral("d=8:e"));
    EXPECT_EQ(tile.content(), QStringLiteral("d=8:e"));
    EXPECT_TRUE(tile.canSave());
}

// The busy state must block each of the tile's commands, not just the one that started it, since
// the node gets them in the order they are sent.
TEST_F(ExtrasTest, AFixedPositionBeingSentTakesNoSecondCommand) {
    connectRadio();
    durazodaze::Config position;
    // Touching the submessage is enough to select it in the config. The result is a stored
    // position section with its fields at their defaults, so the fixed position is off at the
    // start.
    position.mutable_position();
    storeConfig(position, QStringLiteral("position"));
    FixedPositionTileController tile(context());
    ASSERT_TRUE(waitFor([&] { return radioConfig->config("position")->config().has_value(); }));
    // Switching on sends nothing yet; it only opens the choice of a position. This is why the
    // total of sent messages below is exactly 1.
    tile.toggle(true);
    ASSERT_TRUE(tile.commandsEnabled());

    radio.hold = true;
    tile.setManual(59.5, 30.3, false, 0);
    ASSERT_TRUE(waitFor([&] { return radio.held.size() == 1; }));
    EXPECT_TRUE(tile.busy());
    EXPECT_FALSE(tile.commandsEnabled());
    // Every control of the tile again: nothing more goes out.
    tile.setManual(10, 10, false, 0);
    tile.remove();
    tile.fromPhone();
    // False means that no confirmation is wanted: the tile ignores the switch while it is busy,
    // though it asks first when a stored position is to be turned off.
    EXPECT_FALSE(tile.toggle(false));
    ASSERT_TRUE(runQueuedWork());
    EXPECT_EQ(radio.sent.size(), 1);

    // The radio still holds whatever arrives, so each pass releases what is waiting. A command
    // that sends another message after the first answer would otherwise never end.
    ASSERT_TRUE(waitFor([&] {
        radio.answerHeld();
        return !tile.busy();
    }));
    EXPECT_TRUE(tile.commandsEnabled());
}

// Goes through the phases of one form. Restoring, importing and deleting need a radio that is
// ready, backing up and exporting also need a valid private key, and a save in progress turns all
// five off.
TEST_F(KeyTilesTest, KeyTilesAreEnabledByTheKeyTheRadioAndTheSave) {
    struct State {
        bool backUp, restore, exportFile, import, remove;
    };
    auto state = [&] {
        return State{keys->canBackUp(), keys->canRestore(), keys->canExport(), keys->canImport(), keys->canDelete()};
    };
    // Checks the tiles one by one, so that a failure names the tile, and the trace names the phase
    // it happened in.
    auto expect = [&](State wanted, const char* what) {
        SCOPED_TRACE(what);
        const State s = state();
        EXPECT_EQ(s.backUp, wanted.backUp);
        EXPECT_EQ(s.restore, wanted.restore);
        EXPECT_EQ(s.exportFile, wanted.exportFile);
        EXPECT_EQ(s.import, wanted.import);
        EXPECT_EQ(s.remove, wanted.remove);
    };
    expect({false, false, false, false, false}, "no radio");
    connectRadio();
    expect({false, true, false, true, true}, "no key");
    EXPECT_EQ(keys->publicKey(), QString());
    // A text that does not decode as a key counts the same as no key: the expected states equal
    // those of the empty field.
    form.set("privateKey", QStringLiteral("not base64"));
    expect({false, true, false, true, true}, "malformed key");
    form.set("privateKey", validKey());
    expect({true, true, true, true, true}, "valid key");
    // The public key is worked out from the private one in the background, so it appears some time
    // after the form has changed.
    ASSERT_TRUE(waitFor([&] { return !keys->publicKey().isEmpty(); }));
    EXPECT_EQ(SecurityKey::decode(keys->publicKey())->size(), 32);

    // A promise that is started but has no result keeps the form's save open until the test
    // finishes it, so the state in between can be checked.
    QPromise<bool> pending;
    pending.start();
    form.set("privateKey", validKey());
    form.submit([&](const ValuesMap&, const ValuesMap&) { return pending.future(); });
    expect({false, false, false, false, false}, "saving");
    EXPECT_FALSE(keys->canRegenerate());
    pending.addResult(true);
    pending.finish();
    ASSERT_TRUE(waitFor([&] { return !form.saving(); }));

    const QString before = form.value("privateKey").toText();
    // The new key is in the form as soon as the call returns. It must differ from the old one and
    // still decode as a key.
    keys->regenerate();
    EXPECT_NE(form.value("privateKey").toText(), before);
    EXPECT_TRUE(SecurityKey::decode(form.value("privateKey").toText()).has_value());
}

// Restoring has three outcomes, tried in turn: no backup at all, backups of other nodes only, and
// a backup of the own node. The same picker then serves for deleting.
TEST_F(KeyTilesTest, KeyBackupsRoundTripThroughTheSecureStore) {
    connectRadio();
    QSignalSpy picks(keys.get(), &SecurityKeysController::pickRequested);

    keys->restore();
    ASSERT_TRUE(waitFor([&] { return toasts->spy.size() == 1; }));
    EXPECT_EQ(toasts->last(), QStringLiteral("Для этой ноды не найдено резервной копии ключа"));

    // A backup of another node only: the picker opens instead of failing.
    const QString other = validKey();
    // Node 99 is 63 in hexadecimal, which the picker's line shows padded to eight digits as
    // !00000063.
    ASSERT_TRUE(finishes(keyStore->save(99, other, QStringLiteral("Другая"))));
    keys->restore();
    ASSERT_TRUE(waitFor([&] { return picks.size() == 1; }));
    ASSERT_EQ(picks.last().at(1).toStringList().size(), 1);
    // Only the beginning of the line is compared, as the rest of it is not fixed by the test.
    EXPECT_TRUE(picks.last().at(1).toStringList().first().startsWith(
        QStringLiteral("Другая (!00000063), резервное копирование ")));
    // The index refers to the list of the last pick request. The key is in the form right after
    // the call, with no wait, but nothing has been sent to the radio: the toast tells the user to
    // save.
    keys->choose(0);
    EXPECT_EQ(form.value("privateKey").toText(), other);
    EXPECT_EQ(toasts->last(), QStringLiteral("Ключ восстановлен — сохраните настройки"));

    // Our own backup is taken without asking.
    const QString mine = validKey();
    form.set("privateKey", mine);
    keys->backUp();
    ASSERT_TRUE(waitFor([&] { return toasts->last() == QStringLiteral("Ключи надежно сохранены"); }));
    // The field is emptied first, so finding the key there again can only come from the restore.
    form.set("privateKey", QString());
    // The store now holds two backups, and the one of the connected node 5 is preferred, so no
    // pick is requested.
    keys->restore();
    ASSERT_TRUE(waitFor([&] { return form.value("privateKey").toText() == mine; }));

    // Deleting: the picker lists every backup; dismissing deletes nothing.
    keys->deleteBackup();
    ASSERT_TRUE(waitFor([&] { return picks.size() == 2; }));
    EXPECT_EQ(picks.last().at(1).toStringList().size(), 2);
    // A negative index stands for a dismissed picker. The next request would list one backup fewer
    // if it had deleted anything, and the final count of 1 confirms that only the later choice
    // did.
    keys->choose(-1);
    keys->deleteBackup();
    ASSERT_TRUE(waitFor([&] { return picks.size() == 3; }));
    // The same call that restored a key above now deletes one: what a choice does depends on the
    // action that opened the picker.
    keys->choose(0);
    ASSERT_TRUE(waitFor([&] { return toasts->last() == QStringLiteral("Резервная копия ключа удалена"); }));
    EXPECT_EQ(awaitResult(keyStore->all()).size(), 1);
}

TEST_F(KeyTilesTest, AFailingSecureStoreEndsTheDeleteWithItsText) {
    connectRadio();
    // Breaks the secret store under the backup store, so the delete fails already while it works
    // with the stored backups.
    secrets->setReachable(false);
    keys->deleteBackup();
    ASSERT_TRUE(waitFor([&] { return toasts->spy.size() == 1; }));
    EXPECT_TRUE(toasts->last().startsWith(QStringLiteral("Не удалось удалить: "))) << toasts->last().toStdString();
    // The toast has to carry a reason after its prefix. The wording is left open, since it comes
    // from the store's error.
    EXPECT_GT(toasts->last().size(), QStringLiteral("Не удалось удалить: ").size());
}

TEST_F(KeyTilesTest, KeyFilesPutTheirKeyIntoTheForm) {
    connectRadio();
    // The suggested name holds the own node number, 5, as eight hexadecimal digits.
    EXPECT_EQ(keys->exportFileName(), QStringLiteral("durazodaze-key-00000005.json"));

    // A file with one backup of another node: taken without asking, with the warning.
    const QString other = validKey();
    // Node 77 is 4d in hexadecimal, the !0000004d of the warning below. The number differs from
    // the own node 5, and that is what brings the warning up.
    const std::optional<KeyBackup> backup = awaitResult(KeyBackup::make(77, other, QStringLiteral("Чужая")));
    ASSERT_TRUE(backup);
    const QString file1 = path(QStringLiteral("other.json"));
    QFile file(file1);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(KeyBackupFile::encode({*backup}));
    file.close();
    files->openPath = file1;
    keys->importFromFile();
    ASSERT_TRUE(waitFor([&] { return form.value("privateKey").toText() == other; }));
    EXPECT_EQ(files->titles, QStringList{QStringLiteral("Загрузить из файла")});
    EXPECT_EQ(toasts->last(),
              QStringLiteral("Ключ Чужая (!0000004d) подставлен — сохраните настройки. Ставьте ключ только "
                             "на ту ноду, с которой он снят"));

    // Export writes the form's key through the save step; a broken file says why.
    const QString out = path(QStringLiteral("mine.json"));
    files->savePath = out;
    // The form still holds the key imported above, so that key is what the written file must
    // contain.
    keys->exportToFile();
    ASSERT_TRUE(waitFor([&] { return toasts->last().startsWith(QStringLiteral("Ключи сохранены в файл")); }));
    EXPECT_EQ(files->titles.last(), QStringLiteral("Сохранить в файл"));
    EXPECT_EQ(files->suggestedName, QStringLiteral("durazodaze-key-00000005.json"));
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(KeyBackupFile::decode(written.readAll()).first().priv, other);
    QFile broken(file1);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Valid JSON that is not a key backup, written over the file that the open dialog still points
    // to. The refusal is the third toast, after the import and the export.
    broken.write("{}");
    broken.close();
    keys->importFromFile();
    ASSERT_TRUE(waitFor([&] { return toasts->spy.size() == 3; }));
    EXPECT_EQ(toasts->last(), QStringLiteral("Файл не похож на резервную копию ключа"));

    // Cancelled dialogs: nothing written, nothing read, nothing said.
    files->savePath.reset();
    files->openPath.reset();
    keys->exportToFile();
    keys->importFromFile();
    ASSERT_TRUE(waitFor([&] { return files->titles.size() == 5; }));
    // Gives a toast that was wrongly queued a chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(toasts->spy.size(), 3);
    EXPECT_EQ(form.value("privateKey").toText(), other);
}

#ifdef Q_OS_UNIX
TEST_F(KeyTilesTest, AnExportedKeyFileIsTheOwnersOnlyAndReplacesTheOldOneWhole) {
    connectRadio();
    const QString key = validKey();
    form.set("privateKey", key);
    const QString out = path(QStringLiteral("keys.json"));
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Filler that is no key file: if any of it survived the export, the decoding at the end would
    // not find the key.
    old.write(QByteArray(4096, 'x'));
    old.close();
    // The old file starts out readable by everyone, so the mode checked below must come from the
    // export and cannot be inherited from a stricter file.
    ASSERT_EQ(::chmod(QFile::encodeName(out).constData(), 0644), 0);

    // A careless default would make the file readable by everyone.
    const mode_t umaskBefore = ::umask(022);
    files->savePath = out;
    keys->exportToFile();
    // The outcome is kept in a variable because an assertion leaves the test at once. The umask
    // belongs to the whole process and has to be put back first, or later tests would run with it.
    const bool saved = waitFor([&] { return !toasts->spy.isEmpty(); });
    ::umask(umaskBefore);
    ASSERT_TRUE(saved);
    EXPECT_EQ(toasts->last(), QStringLiteral("Ключи сохранены в файл. Храните его в надёжном месте"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &info), 0);
    // The mask cuts off the file type, which shares the field with the permission bits. 0600 is
    // reading and writing for the owner and nothing for the rest.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(KeyBackupFile::decode(written.readAll()).first().priv, key);

    // A place that cannot be written: the reason, and the old file as it was.
    files->savePath = QStringLiteral("/proc/tarvolt-no-such-folder/keys.json");
    keys->exportToFile();
    ASSERT_TRUE(waitFor([&] { return toasts->spy.size() == 2; }));
    EXPECT_TRUE(toasts->last().startsWith(QStringLiteral("Не удалось сохранить: "))) << toasts->last().toStdString();
    EXPECT_GT(toasts->last().size(), QStringLiteral("Не удалось сохранить: ").size());
}

// The child of the test below, started as a program of its own: writes big files to TM_KEY_FILE
// through the save step, without end, until it is killed.
TEST(KeyFileWriter, DISABLED_WritesUntilKilled) {
    const QString target = qEnvironmentVariable("TM_KEY_FILE");
    // Ends the test when it is started without a target, for example in a run that includes all
    // disabled tests; the loop below has no end of its own.
    ASSERT_FALSE(target.isEmpty());
    FakeFileDialogs dialogs;
    dialogs.savePath = target;
    std::printf("writing\n");
    // Output to a pipe is buffered in blocks, so without the flush the parent would wait for this
    // line while the program is already writing.
    std::fflush(stdout);
    for (int round = 0;; ++round) {
        // The rounds alternate between two letters, so a file mixed from two rounds can be told
        // from a whole one though both have the same size.
        const QByteArray bytes(kKilledWriterBytes, round % 2 ? 'b' : 'a');
        // Waits for each round to end, so there is one write at a time and a kill interrupts a
        // single replacement.
        FileDialogs::saveToFile(dialogs, bytes, QStringLiteral("keys.json")).waitForFinished();
    }
}

// Starts this same test program again as the writer, watches the target file for a while, kills
// the writer and then checks what is left on disk.
TEST(KeyFileWriter, AWriterKilledMidWayLeavesTheOldFileOrTheNewOneNeverAPart) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("keys.json"));
    const QByteArray before("{\"format\": \"tarvolt-mesh-keys\"}");
    const QByteArray allA(kKilledWriterBytes, 'a');
    const QByteArray allB(kKilledWriterBytes, 'b');
    // Kills at different moments of the writer's rounds. Until then the file is watched: a
    // reader must never find it of another size than the old file or a whole new one.
    for (const int watchMs : {0, 150, 400, 900}) {
        SCOPED_TRACE(watchMs);
        // Each round begins with the short old file again, since the writer of the round before
        // may have replaced it with a big one.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write(before);
        old.close();

        QProcess child;
        // The child gets the whole environment of this process plus one variable; an environment
        // with that variable alone could lack what the program needs to start.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TM_KEY_FILE"), target);
        child.setProcessEnvironment(environment);
        // The filter picks the writer alone, and the other flag is needed as well, because a
        // disabled test does not run merely by being named in a filter.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=KeyFileWriter.DISABLED_WritesUntilKilled")});
        ASSERT_TRUE(child.waitForStarted());
        // The text is gathered over several reads: the test framework prints its own lines first,
        // and a pipe may deliver a word in pieces.
        QByteArray said;
        while (!said.contains("writing") && child.waitForReadyRead(30000)) said += child.readAllStandardOutput();
        ASSERT_TRUE(said.contains("writing")) << said.toStdString();
        QElapsedTimer watched;
        watched.start();
        // Minus one means that no wrong size was seen. A watch of 0 ms skips the loop, so that
        // round kills the writer right after its first line.
        qint64 torn = -1;
        while (watched.elapsed() < watchMs && torn < 0) {
            // A new QFileInfo for each look, since an existing one may keep the size it has read.
            // A file that does not exist gives 0, which equals neither size, so a gap during the
            // replacement is caught too.
            const qint64 size = QFileInfo(target).size();
            if (size != before.size() && size != kKilledWriterBytes) torn = size;
        }
        // On Unix this is a signal the writer cannot handle, so it gets no chance to tidy up. The
        // wait that follows makes sure nobody is writing when the file is read.
        child.kill();
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(torn, -1) << "the file was seen with " << torn << " bytes while it was written";

        QFile left(target);
        ASSERT_TRUE(left.open(QIODevice::ReadOnly)) << "the file vanished";
        const QByteArray bytes = left.readAll();
        // The whole content is compared, because a mixture of two rounds would pass a check of the
        // size.
        EXPECT_TRUE(bytes == before || bytes == allA || bytes == allB)
            << "a part of a file: " << bytes.size() << " bytes, starting with " << bytes.left(8).toStdString();
        // A temporary part the writer left beside it is the owner's only, like the file.
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
            // The target is left out of the check of the mode: after an early kill it is still the
            // old file, which the test itself created with default permissions.
            if (name == QStringLiteral("keys.json")) continue;
            EXPECT_TRUE(name.startsWith(QStringLiteral("keys.json."))) << name.toStdString();
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(name)).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u) << name.toStdString();
        }
    }
}
#endif

TEST_F(KeyTilesTest, AKeyFileOverTheSizeOfAnyKeyFileIsRefusedAndChangesNothing) {
    connectRadio();
    const QString mine = validKey();
    form.set("privateKey", mine);
    const QString other = validKey();
    // Made for node 5, the connected one, so a successful import gives the plain message without
    // the warning about another node.
    const std::optional<KeyBackup> backup = awaitResult(KeyBackup::make(5, other, QStringLiteral("Своя")));
    ASSERT_TRUE(backup);
    const QByteArray content = KeyBackupFile::encode({*backup});
    // A key file of 64 KiB is read (blank space after the JSON is allowed); one byte more is not.
    struct Case {
        qsizetype size;
        bool taken;
    };
    for (const Case c : {Case{65536, true}, Case{65537, false}, Case{8 * 1024 * 1024, false}}) {
        SCOPED_TRACE(c.size);
        // Puts the own key back before each size. The first import replaces it, and the refused
        // ones could not show that the form stays as it was.
        form.set("privateKey", mine);
        const QString name = path(QStringLiteral("big-%1.json").arg(c.size));
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Blank space fills the file up to exactly the wanted size, so the key itself is valid in
        // each case and only the size decides.
        file.write(content + QByteArray(c.size - content.size(), ' '));
        file.close();
        // Both refusals give the same text, so a new toast is recognised by the count and not by
        // its words.
        const qsizetype before = toasts->spy.size();
        files->openPath = name;
        keys->importFromFile();
        ASSERT_TRUE(waitFor([&] { return toasts->spy.size() == before + 1; }));
        if (c.taken) {
            EXPECT_EQ(toasts->last(), QStringLiteral("Ключ восстановлен — сохраните настройки"));
            EXPECT_EQ(form.value("privateKey").toText(), other);
        } else {
            EXPECT_EQ(toasts->last(), QStringLiteral("Файл слишком большой для резервной копии ключа"));
            EXPECT_EQ(form.value("privateKey").toText(), mine);
        }
    }
}

TEST(FixedPositionPicker, StartsTypesZoomsAndSaves) {
    FixedPositionPickerController picker;
    // Without a position the zeros passed in are not used: the map opens at a default place and
    // zoomed out to 9, while a given position opens at 15.
    picker.start(false, 0, 0, QString());
    EXPECT_EQ(picker.latitudeText(), QStringLiteral("59.940000"));
    EXPECT_EQ(picker.longitudeText(), QStringLiteral("30.310000"));
    EXPECT_EQ(picker.altitudeText(), QString());
    EXPECT_EQ(picker.initialZoom(), 9);
    picker.start(true, 55.75, 37.62, QStringLiteral("150"));
    EXPECT_EQ(picker.initialZoom(), 15);
    EXPECT_EQ(picker.latitudeText(), QStringLiteral("55.750000"));
    EXPECT_EQ(picker.altitudeText(), QStringLiteral("150"));

    // The zoom stays between 2 and 19. A step that would leave the range stops at its edge, as
    // below, where 18.6 plus 1 is 19.6 and becomes 19.
    EXPECT_EQ(FixedPositionPickerController::zoomAfter(19, 1), 19);
    EXPECT_EQ(FixedPositionPickerController::zoomAfter(2, -1), 2);
    EXPECT_EQ(FixedPositionPickerController::zoomAfter(9, 1), 10);
    // A step goes from the zoom the map has, fractions and all.
    EXPECT_DOUBLE_EQ(FixedPositionPickerController::zoomAfter(9.4, 1), 10.4);
    EXPECT_DOUBLE_EQ(FixedPositionPickerController::zoomAfter(12.6, -1), 11.6);
    EXPECT_DOUBLE_EQ(FixedPositionPickerController::zoomAfter(18.6, 1), 19);

    // The pin's area is measured from the first point, at its foot: 36 to either side, 8 beyond it
    // in y, and at least 64 the other way. So a y of 109 or an x of 137 is just outside.
    EXPECT_TRUE(FixedPositionPickerController::hitsPin({100, 100}, {136, 36}));
    EXPECT_TRUE(FixedPositionPickerController::hitsPin({100, 100}, {64, 108}));
    EXPECT_FALSE(FixedPositionPickerController::hitsPin({100, 100}, {100, 109}));
    EXPECT_FALSE(FixedPositionPickerController::hitsPin({100, 100}, {137, 80}));

    // A comma is accepted as the decimal separator. Input out of range, such as latitude 91 or
    // longitude 181, is refused and leaves the last good position in place.
    EXPECT_TRUE(picker.typed(QStringLiteral("59,5"), QStringLiteral("30,3")));
    EXPECT_DOUBLE_EQ(picker.latitude(), 59.5);
    EXPECT_FALSE(picker.typed(QStringLiteral("91"), QStringLiteral("30")));
    EXPECT_FALSE(picker.typed(QStringLiteral("59"), QStringLiteral("181")));
    EXPECT_DOUBLE_EQ(picker.latitude(), 59.5);

    QSignalSpy accepted(&picker, &FixedPositionPickerController::accepted);
    // A height that is not a number refuses the whole save, even with good coordinates. An empty
    // height is allowed and also clears the error of the refused try.
    EXPECT_FALSE(picker.save(QStringLiteral("59,5"), QStringLiteral("30,3"), QStringLiteral("abc")));
    EXPECT_EQ(picker.error(), QStringLiteral("Проверьте широту, долготу и высоту"));
    EXPECT_TRUE(picker.save(QStringLiteral("59,5"), QStringLiteral("30,3"), QString()));
    ASSERT_EQ(accepted.size(), 1);
    // The third argument tells whether a height was given, so an empty field can be told from a
    // height of 0.
    EXPECT_FALSE(accepted.first().at(2).toBool());
    EXPECT_EQ(picker.error(), QString());
    picker.dragTo(60.123456789, 30.5);
    // The text is rounded to six decimals, not cut: 60.123456789 becomes 60.123457.
    EXPECT_EQ(picker.latitudeText(), QStringLiteral("60.123457"));
}

// The picker page answers the card that opened it, once: a refused save, a second save, or a
// save nobody waits for reaches no card.
TEST(FixedPositionPicker, AnswersTheCardThatAskedOnce) {
    // One object for the whole program, so a question left open here would be answered by a later
    // test. This one ends with its question answered.
    FixedPositionChoice& choice = FixedPositionChoice::shared();
    QSignalSpy chosen(&choice, &FixedPositionChoice::chosen);
    FixedPositionPickerController picker;
    EXPECT_TRUE(picker.save(QStringLiteral("55,5"), QStringLiteral("37,5"), QString()));
    EXPECT_EQ(chosen.size(), 0) << "nobody asked";
    choice.ask();
    EXPECT_FALSE(picker.save(QStringLiteral("91"), QStringLiteral("37"), QString()));
    EXPECT_EQ(chosen.size(), 0) << "a refused save answers nothing";
    // The refused save before this one did not use up the question, so this first valid save is
    // what answers it.
    EXPECT_TRUE(picker.save(QStringLiteral("55,5"), QStringLiteral("37,5"), QStringLiteral("120")));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_DOUBLE_EQ(chosen.first().at(0).toDouble(), 55.5);
    EXPECT_DOUBLE_EQ(chosen.first().at(1).toDouble(), 37.5);
    EXPECT_TRUE(chosen.first().at(2).toBool());
    EXPECT_DOUBLE_EQ(chosen.first().at(3).toDouble(), 120);
    // The save still succeeds for the picker itself; the only difference is that no card hears of
    // it.
    EXPECT_TRUE(picker.save(QStringLiteral("55,5"), QStringLiteral("37,5"), QString()));
    EXPECT_EQ(chosen.size(), 1) << "the card was answered already";
}

TEST_F(ExtrasTest, FixedPositionSwitchSendsNothingUntilAPositionIsChosen) {
    connectRadio();
    durazodaze::Config position;
    position.mutable_position();
    storeConfig(position, QStringLiteral("position"));
    FixedPositionTileController tile(context());
    ASSERT_TRUE(waitFor([&] { return radioConfig->config("position")->config().has_value(); }));
    EXPECT_FALSE(tile.on());
    // The result says whether the user must confirm first. Switching on needs no confirmation, and
    // the switch shows as on although nothing is stored or sent yet.
    EXPECT_FALSE(tile.toggle(true));
    EXPECT_TRUE(tile.on());
    EXPECT_EQ(tile.subtitle(), QStringLiteral("Позиция ещё не задана — выберите, откуда её взять"));
    // Nothing has been stored, so switching off simply drops the waiting choice, with no question
    // and no command.
    EXPECT_FALSE(tile.toggle(false));
    EXPECT_FALSE(tile.on());
    EXPECT_TRUE(radio.sent.isEmpty());

    // A manual position goes out as LOC_MANUAL; the stored flag turns the switch on.
    tile.toggle(true);
    tile.setManual(59.5, 30.3, false, 0);
    ASSERT_TRUE(waitFor([&] { return !tile.busy() && tile.stored(); }));
    EXPECT_FALSE(tile.pending());
    ASSERT_FALSE(radio.messages().isEmpty());
    const durazodaze::AdminMessage set = radio.messages().first();
    ASSERT_TRUE(set.has_set_fixed_position());
    // The radio takes degrees as whole numbers in units of 1e-7, so 59.5 is sent as 595000000.
    EXPECT_EQ(set.set_fixed_position().latitude_i(), 595000000);
    EXPECT_EQ(set.set_fixed_position().location_source(), durazodaze::Position_LocSource_LOC_MANUAL);
    // Turning it off asks first.
    EXPECT_TRUE(tile.toggle(false));
    EXPECT_TRUE(tile.on());

    sources->setCanSend(false);
    EXPECT_FALSE(tile.commandsEnabled());
}

// A position chosen by hand is sent even when the radio could no longer take commands by the time
// the picker answered: the write fails and its failure is what the user sees, never silence.
TEST_F(ExtrasTest, AManualPositionIsSentAndItsFailureShownWhenTheRadioCannotTakeIt) {
    connectRadio();
    durazodaze::Config position;
    position.mutable_position();
    storeConfig(position, QStringLiteral("position"));
    FixedPositionTileController tile(context());
    QSignalSpy failures(&tile, &FixedPositionTileController::failed);
    ASSERT_TRUE(waitFor([&] { return radioConfig->config("position")->config().has_value(); }));
    tile.toggle(true);

    // The connection goes after the switch was turned on. The tile would now show its commands as
    // disabled, but setManual still tries the write, unlike when it is busy.
    sources->setCanSend(false);
    radio.own = std::nullopt;
    tile.setManual(59.5, 30.3, false, 0);
    ASSERT_TRUE(waitFor([&] { return failures.size() == 1 && !tile.busy(); }));
    EXPECT_TRUE(failures.last().at(0).toString().contains(QStringLiteral("соединения")))
        << failures.last().at(0).toString().toStdString();
    // The switch goes on waiting for a position after a failure, so the next setManual can try
    // again without another toggle.
    EXPECT_TRUE(tile.pending());
    EXPECT_FALSE(tile.stored());

    // A radio that is there but does not acknowledge: its own text.
    radio.own = 0x1234;
    radio.result = DeliveryResult{DeliveryStatus::timeout};
    tile.setManual(59.5, 30.3, false, 0);
    ASSERT_TRUE(waitFor([&] { return failures.size() == 2 && !tile.busy(); }));
    EXPECT_EQ(failures.last().at(0).toString(), QStringLiteral("Нода не подтвердила команду"));
    // The first attempt failed before anything was sent, so the one message belongs to the second.
    EXPECT_EQ(radio.messages().size(), 1);
}

TEST(MqttProxyCard, TrafficLine) {
    EXPECT_EQ(MqttProxyCardController::trafficText(12, 3, 0),
              QStringLiteral("В брокер: 12 · в ноду: 3 · отброшено: 0"));
}

TEST_F(ExtrasTest, FixedPositionFromTheComputerComesFromItsLocationService) {
    FixedSpotSource source;
    // Set before context() is first called, since the context takes its values then. The callback
    // hands out the test's own source, whose switch and counter can be changed and read later.
    values.positionSource = [&source] { return &source; };
    connectRadio();
    durazodaze::Config position;
    position.mutable_position();
    storeConfig(position, QStringLiteral("position"));
    FixedPositionTileController tile(context());
    QSignalSpy failures(&tile, &FixedPositionTileController::failed);
    ASSERT_TRUE(waitFor([&] { return radioConfig->config("position")->config().has_value(); }));

    // Switched off: its text, nothing sent, the switch still waiting for a position.
    source.on = false;
    tile.toggle(true);
    tile.fromPhone();
    ASSERT_TRUE(waitFor([&] { return failures.size() == 1 && !tile.busy(); }));
    EXPECT_TRUE(failures.last().at(0).toString().contains(QStringLiteral("геолокация")))
        << failures.last().at(0).toString().toStdString();
    // The tile checks that the service is on before it requests a position, so the failure comes
    // without a single request.
    EXPECT_EQ(source.asked, 0);
    EXPECT_TRUE(radio.messages().isEmpty());
    EXPECT_TRUE(tile.pending());

    // On: its position goes out as the fixed position.
    source.on = true;
    tile.fromPhone();
    ASSERT_TRUE(waitFor([&] { return !tile.busy() && tile.stored(); }));
    EXPECT_EQ(source.asked, 1);
    // Still the one failure from the attempt with the service off: the second attempt added none.
    EXPECT_EQ(failures.size(), 1);
    ASSERT_FALSE(radio.messages().isEmpty());
    const durazodaze::AdminMessage set = radio.messages().first();
    ASSERT_TRUE(set.has_set_fixed_position());
    EXPECT_EQ(set.set_fixed_position().latitude_i(), 595000000);
    EXPECT_EQ(set.set_fixed_position().longitude_i(), 303000000);
    EXPECT_EQ(set.set_fixed_position().altitude(), 12);
}

// The program's screens reach the location service the provider container was given.
TEST(ConfigProviders, TheScreensUseTheContainersLocationService) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto source = std::make_shared<FixedSpotSource>();
    // The container's folders lie in a temporary directory and its secrets in memory. The
    // directory is declared first, so it is removed only after the container is gone.
    ProviderContainer::Options options;
    options.documentsFolder = folder.filePath(QStringLiteral("Documents"));
    options.journalFolder = folder.filePath(QStringLiteral("logs"));
    options.secretStore = std::make_shared<MemorySecretStore>();
    options.positionSource = source;
    {
        ProviderContainer providers(options);
        const ConfigContext context(providers, std::make_shared<FakeFileDialogs>());
        const ConfigContext::Values& values = context.values();
        ASSERT_TRUE(values.complete());
        ASSERT_TRUE(values.positionSource);
        // Compares addresses: the screens must reach the very object given in the options, not
        // another source of the same kind.
        EXPECT_EQ(values.positionSource(), source.get());
        EXPECT_EQ(&providers.positionSourceProvider(), source.get());
        EXPECT_TRUE(values.preset && values.files && values.disconnect && values.container == &providers);
    }
    // Without a context the screens reach nothing.
    EXPECT_FALSE(ConfigContext::valuesOf(nullptr).complete());
}
