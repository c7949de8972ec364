// The channel list, the channel editor, the share page and the import page through their
// controllers, without drawing: titles, locks and the add slot; the editor's new-channel form,
// reserved names, the key button and saving; the share link; the import mode rules, slot plans,
// confirmation and outcomes.
#include "config/channel_link.h"
#include "config/ui/channel_edit_controller.h"
#include "config/ui/channel_import_controller.h"
#include "config/ui/channel_share_controller.h"
#include "config/ui/channel_titles.h"
#include "config/ui/channels_controller.h"
#include "core/proto/wire.h"
#include "manage_fixture.h"
#include "store/tables/channels_table.h"
#include "support/queued_work.h"

#include <QTest>

#include <QClipboard>
#include <QGuiApplication>

namespace {

// Builds a channel as the store would return it. Leaving out the key gives a null psk, which is a
// different input from an empty QByteArray; the title cases below use both and expect both to
// count as open.
MeshChannel row(qint64 index, qint64 role, const QString& name, std::optional<QByteArray> psk = std::nullopt) {
    MeshChannel r;
    r.index = index;
    r.role = role;
    r.name = name;
    r.psk = psk;
    return r;
}

// Flattens each row into "slot title locked" or "slot title open", for example "4 Channel 4
// locked", so one comparison covers the order, the slot numbers, the titles and the locks.
QStringList titlesOf(const ChannelRowsModel& model) {
    QStringList list;
    for (const ChannelRowsModel::Row& r : model.rows())
        list << QString::number(r.slot) + ' ' + r.title + (r.locked ? " locked" : " open");
    return list;
}

// Encodes the given name and key pairs, in order, with fixed LoRa settings. The `add` flag passes
// straight to ChannelLink::encode and decides whether the import page must add the channels or may
// replace the stored ones.
QString linkOf(const QList<std::pair<QString, QByteArray>>& channels, bool add) {
    std::vector<durazodaze::ChannelSettings> settings;
    for (const auto& [name, key] : channels) settings.push_back(makeChannelSettings(name, key));
    durazodaze::Config_LoRaConfig lora;
    lora.set_use_preset(true);
    lora.set_region(durazodaze::Config_LoRaConfig_RegionCode_EU_868);
    lora.set_hop_limit(5);
    return ChannelLink::encode(makeChannelSet(settings, lora), add);
}

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class ChannelScreensTest : public ConfigUiFixture {};

}  // namespace

TEST(ChannelTitlesTest, TitlesRolesAndLocks) {
    struct Case {
        MeshChannel row;
        std::optional<QString> preset;
        QString title;
        QString role;
        bool locked;
    };
    // The preset names only an unnamed primary slot, and without a stored preset that title falls
    // back to "LongFast". A name of its own wins over the preset, and an unnamed secondary slot is
    // titled by its index, so slot 4 becomes "Channel 4" even though a preset is given. A key
    // locks the row at 16 or 32 bytes; a null, empty or one-byte key leaves it open.
    const QList<Case> cases{
        {row(0, 1, "", QByteArray(1, 1)), std::nullopt, "LongFast", "Первичный", false},
        {row(0, 1, "", QByteArray(16, 'k')), QString("MediumFast"), "MediumFast", "Первичный", true},
        {row(0, 1, "Главный", std::nullopt), QString("MediumFast"), "Главный", "Первичный", false},
        {row(4, 2, "", QByteArray(32, 'k')), QString("MediumFast"), "Channel 4", "Второй", true},
        {row(3, 2, "Север", QByteArray()), std::nullopt, "Север", "Второй", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChannelTitles::title(c.row, c.preset), c.title);
        EXPECT_EQ(ChannelTitles::roleText(c.row.role), c.role);
        EXPECT_EQ(ChannelTitles::locked(c.row.psk), c.locked) << c.title.toStdString();
    }
    // Active slots only, by index.
    const QList<MeshChannel> active = ChannelTitles::active({row(5, 2, "b"), row(1, 0, "off"), row(0, 1, "a")});
    // Role 0 marks an unused slot, so of the slots 5, 1 and 0 only two remain, and they come back
    // sorted although they went in unsorted.
    ASSERT_EQ(active.size(), 2);
    EXPECT_EQ(active[0].index, 0);
    EXPECT_EQ(active[1].index, 5);
}

TEST_F(ChannelScreensTest, ListFollowsTheStoredSlotsAndThePreset) {
    ChannelsController list(context.get());
    // Checks the model's index and signal contracts on each change for as long as it lives, so it
    // has to exist before the first channel is stored.
    QAbstractItemModelTester tester(list.rows());
    Signals changes(list.rows());
    // Slot 0 is just as empty here, yet the page offers slot 1: the primary slot is never the one
    // to add.
    ASSERT_TRUE(waitFor([&] { return list.addIndex() == 1; }));
    // A fresh node database: only the add row for slot 1.
    EXPECT_EQ(list.rows()->rowCount(), 0);
    EXPECT_EQ(ChannelsController::editorAddress(1, true), "/settings/channels/1?new=1");
    EXPECT_EQ(ChannelsController::editorAddress(4), "/settings/channels/4");

    storeChannel(0, 1, "", QByteArray(1, 1));
    storeChannel(4, 2, "", QByteArray(32, 'k'));
    storeChannel(2, 0, "off", QByteArray(16, 'k'));
    // Three slots were stored, but slot 2 has role 0 and gets no row.
    ASSERT_TRUE(waitFor([&] { return list.rows()->rowCount() == 2; }));
    EXPECT_EQ(titlesOf(*list.rows()), (QStringList{"0 LongFast open", "4 Channel 4 locked"}));
    EXPECT_EQ(list.rows()->data(list.rows()->index(0), ChannelRowsModel::SubtitleRole), "Первичный");
    // The lowest unused secondary slot is offered. Slots 1, 2, 3, 5, 6 and 7 are free here, so the
    // answer stays 1.
    EXPECT_EQ(list.addIndex(), 1);

    storeLora(*node, durazodaze::Config_LoRaConfig_ModemPreset_MEDIUM_FAST);
    // No channel changed, only the LoRa settings: the title of the unnamed primary row has to
    // follow the preset without a new channel report.
    ASSERT_TRUE(waitFor([&] { return list.rows()->rows()[0].title == "MediumFast"; }));

    // Seven active secondary slots: nothing to add.
    for (int i = 1; i <= 7; ++i) storeChannel(i, 2, QString("C%1").arg(i), QByteArray(16, 'k'));
    // Slots 2 and 4 were stored before and are overwritten, not doubled, so slots 1 to 7 and the
    // primary make exactly 8 rows. An add index of -1 means that no slot can be offered.
    ASSERT_TRUE(waitFor([&] { return list.addIndex() == -1; }));
    EXPECT_EQ(list.rows()->rowCount(), 8);
    // The rows must arrive as inserts and data changes. A model reset would make an attached view
    // drop its state, such as the scroll position, on each stored channel.
    EXPECT_EQ(changes.resets.count(), 0);

    // Role 0 frees the slot again. It is the only gap among 1 to 7, so the add index moves to 3
    // and the row count falls from 8 to 7.
    storeChannel(3, 0, "", QByteArray());
    ASSERT_TRUE(waitFor([&] { return list.addIndex() == 3; }));
    EXPECT_EQ(list.rows()->rowCount(), 7);
    EXPECT_EQ(changes.resets.count(), 0);
}

TEST_F(ChannelScreensTest, EditorMakesANewChannelThatCanBeSavedAtOnce) {
    connectRadio();
    ChannelEditController editor(context.get(), 1, true);
    ASSERT_TRUE(waitFor([&] { return !editor.loading(); }));
    EXPECT_EQ(editor.title(), "Канал 1");
    SettingsForm* form = editor.form();
    // Nothing has been edited yet. A new channel starts out dirty, with its defaults and a key
    // filled in, because otherwise the user would have to change something before it could be
    // saved.
    EXPECT_TRUE(form->dirty());
    EXPECT_TRUE(form->canSave());
    EXPECT_EQ(form->value("role"), FieldValue(2));
    EXPECT_EQ(form->value("keySize"), FieldValue(16));
    // The form holds the key as Base64 text: 16 bytes make 6 groups of 4 characters, which is 24.
    EXPECT_EQ(form->value("key").toText().size(), 24);

    // Reserved names: exactly, in any case.
    form->set("name", QString("MQTT"));
    EXPECT_FALSE(editor.reservedNote().isEmpty());
    form->set("name", QString("MQTTx"));
    EXPECT_TRUE(editor.reservedNote().isEmpty());

    // The key button follows the key size.
    form->set("keySize", -1);
    EXPECT_FALSE(editor.keyButtonVisible());
    form->set("keySize", 0);
    EXPECT_FALSE(editor.keyButtonVisible());
    form->set("keySize", 32);
    EXPECT_TRUE(editor.keyButtonVisible());
    EXPECT_TRUE(editor.keyButtonEnabled());
    // Read after the key size has changed, so that a difference from `key` can only come from
    // generateKey().
    const QString before = form->value("key").toText();
    editor.generateKey();
    const QString key = form->value("key").toText();
    // 32 bytes make 11 Base64 groups of 4 characters, which is 44. Decoding the text below
    // confirms the byte count itself.
    EXPECT_EQ(key.size(), 44);
    EXPECT_NE(key, before);
    EXPECT_EQ(QByteArray::fromBase64(key.toLatin1()).size(), 32);

    // While the radio cannot send the key button is disabled.
    sources->setCanSend(false);
    EXPECT_FALSE(editor.keyButtonEnabled());
    // Called directly, past the disabled button: the method has to refuse by itself and leave the
    // key in the form untouched.
    editor.generateKey();
    EXPECT_EQ(form->value("key").toText(), key);
    sources->setCanSend(true);

    form->set("name", QString("Север"));
    QSignalSpy saved(&editor, &ChannelEditController::saved);
    editor.save();
    ASSERT_TRUE(waitFor([&] { return saved.count() == 1; }));
    // One admin message is the whole save of a channel, so the message checked below is known to
    // be the right one.
    ASSERT_EQ(radio.messages().size(), 1);
    const durazodaze::Channel sent = radio.messages()[0].set_channel();
    EXPECT_EQ(sent.index(), 1);
    EXPECT_EQ(sent.role(), durazodaze::Channel_Role_SECONDARY);
    EXPECT_EQ(sent.settings().name(), "Север");
    EXPECT_EQ(QByteArray::fromStdString(sent.settings().psk()).toBase64(), key.toLatin1());
    // An acknowledged save also goes into the local store. The database held no channels before,
    // so the new one is the only row.
    const QList<MeshChannel> stored = awaitResult(node->channels().select({}, QStringLiteral("\"index\" ASC")));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].name, "Север");
}

TEST_F(ChannelScreensTest, EditorOfAStoredSlotKeepsItsEditsAcrossChannelReports) {
    storeChannel(0, 1, "", QByteArray(1, 1));
    storeChannel(2, 2, "Юг", QByteArray(16, 'k'));
    ChannelEditController editor(context.get(), 2, false);
    ASSERT_TRUE(waitFor([&] { return !editor.loading(); }));
    SettingsForm* form = editor.form();
    // Unlike a new channel, a stored one opens clean: its form matches what is stored.
    EXPECT_FALSE(form->dirty());
    EXPECT_EQ(form->value("name"), FieldValue(QString("Юг")));
    form->set("name", QString("Юг-2"));

    // A channel report arrives meanwhile: the form stays, with the user's edit.
    storeChannel(2, 2, "Другой", QByteArray(32, 'z'));
    QSignalSpy changed(&editor, &ChannelEditController::changed);
    ASSERT_TRUE(waitFor([&] {
        // Ordered by index, the rows are slots 0 and 2, so position 1 is the edited slot.
        // QList::value() returns a default channel while there are fewer rows, which makes the
        // condition false instead of reading out of range.
        return awaitResult(node->channels().select({}, QStringLiteral("\"index\" ASC"))).value(1).name == "Другой";
    }));
    // The new name being in the database does not mean that the editor has heard of it. Queued
    // work has to run first, or the checks below would pass before the report could do any harm.
    ASSERT_TRUE(runQueuedWork());
    // The same form object must survive, not just an equal one: `form` is used to the end of the
    // test and would dangle if the editor built a new form on each report.
    EXPECT_EQ(editor.form(), form);
    EXPECT_EQ(form->value("name"), FieldValue(QString("Юг-2")));

    // Saving while the radio cannot send fails with the admin path's text and keeps the page.
    radio.own.reset();
    QSignalSpy saved(&editor, &ChannelEditController::saved);
    editor.save();
    // Saving ends later than the call to save(), so the wait needs both signs: the form is no
    // longer saving and it carries an error.
    ASSERT_TRUE(waitFor([&] { return !form->saving() && form->submitError(); }));
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(radio.sent.isEmpty());

    // A node that does not acknowledge.
    radio.own = 0x1234;
    // The radio has a node number again, so this save gets as far as the node and fails there,
    // with an error text of its own.
    radio.result = DeliveryResult{DeliveryStatus::timeout};
    editor.save();
    ASSERT_TRUE(waitFor([&] { return !form->saving() && form->submitError(); }));
    EXPECT_EQ(*form->submitError(), "Нода не подтвердила сохранение");
    EXPECT_EQ(saved.count(), 0);
}

TEST_F(ChannelScreensTest, ANewChannelOnThePrimarySlotStaysPrimary) {
    // Slot 0 is opened without the new-channel flag and nothing is stored for it. The form is
    // still filled in and can be saved, but with role 1 where the new secondary channel above had
    // role 2.
    ChannelEditController editor(context.get(), 0, false);
    ASSERT_TRUE(waitFor([&] { return !editor.loading(); }));
    EXPECT_EQ(editor.form()->value("role"), FieldValue(1));
    EXPECT_TRUE(editor.form()->canSave());
    connectRadio();
    editor.save();
    ASSERT_TRUE(waitFor([&] { return radio.sent.size() == 1; }));
    EXPECT_EQ(radio.messages()[0].set_channel().role(), durazodaze::Channel_Role_PRIMARY);
}

TEST_F(ChannelScreensTest, ShareLinkFollowsTheChoiceAndTheSwitch) {
    storeChannel(0, 1, "", QByteArray(1, 1));
    storeChannel(1, 2, "Север", QByteArray(32, 'n'));
    storeChannel(3, 0, "off", QByteArray(16, 'o'));
    storeLora(*node, durazodaze::Config_LoRaConfig_ModemPreset_LONG_FAST);
    ChannelShareController share(context.get());
    ToastLog toasts;
    toasts.follow(&share);
    ASSERT_TRUE(waitFor([&] { return share.rows()->rowCount() == 2 && !share.link().isEmpty(); }));
    // The channels and the LoRa settings are stored separately and may reach the page one after
    // the other. A link can therefore exist before it carries the LoRa settings, and the checks
    // below need both.
    ASSERT_TRUE(waitFor([&] { return ChannelLink::parse(share.link()).channelSet.has_lora_config(); }));
    // The active slots found at the start are chosen by default. Slot 3 is stored with role 0, so
    // it is neither listed nor chosen.
    EXPECT_EQ(share.selected(), (QSet<int>{0, 1}));
    EXPECT_EQ(titlesOf(*share.rows()), (QStringList{"0 LongFast open", "1 Север locked"}));

    ChannelLink link = ChannelLink::parse(share.link());
    EXPECT_FALSE(link.add);
    ASSERT_EQ(link.channelSet.settings_size(), 2);
    EXPECT_TRUE(share.replaceNote().startsWith("Этот QR-код содержит полную конфигурацию."));

    // Channels are chosen by slot number. The link is rebuilt within the call, so it can be parsed
    // right away; the row itself stays in the list, unchecked.
    share.setChosen(0, false);
    link = ChannelLink::parse(share.link());
    ASSERT_EQ(link.channelSet.settings_size(), 1);
    EXPECT_EQ(link.channelSet.settings(0).name(), "Север");
    EXPECT_FALSE(share.rows()->rows()[0].checked);

    // Off: an add link without the LoRa settings.
    share.setReplace(false);
    link = ChannelLink::parse(share.link());
    EXPECT_TRUE(link.add);
    EXPECT_FALSE(link.channelSet.has_lora_config());
    EXPECT_EQ(share.replaceNote(), "Каналы будут добавлены; существующие каналы и настройки LoRa сохранятся.");

    share.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), share.link());
    EXPECT_EQ(toasts.shown, QStringList{"1:Скопировано"});

    // Nothing chosen: no link.
    share.setChosen(1, false);
    EXPECT_TRUE(share.link().isEmpty());

    // A slot that becomes active later starts unchosen.
    storeChannel(3, 2, "new", QByteArray(16, 'o'));
    // Slot 3 has been stored all along and gets its row only now that its role is 2. The link
    // staying empty shows that it was not chosen for the user, who would otherwise share a channel
    // without having picked it.
    ASSERT_TRUE(waitFor([&] { return share.rows()->rowCount() == 3; }));
    EXPECT_TRUE(share.link().isEmpty());
}

TEST_F(ChannelScreensTest, ImportReportsWhatIsNotAChannelLink) {
    ChannelImportController page(context.get());
    EXPECT_EQ(page.hint(), "https://" + ChannelLink::host() + "/e/#…");
    const QString host = ChannelLink::host();
    // The second text has a payload but a foreign host, so the host alone is enough to refuse it.
    // The run of 20000 characters is over the limit of 16384 that the next test measures exactly.
    const QList<std::pair<QString, QString>> cases{
        {"привет", "Это не ссылка на каналы Durazodaze"},
        {"https://example.org/e/#CgMSAQE", "Это не ссылка на каналы Durazodaze"},
        {"https://" + host + "/e/", "В ссылке нет данных каналов"},
        {"https://" + host + "/e/#!!!***", "Неверные данные каналов в ссылке"},
        {"https://" + host + "/e/#" + QString(20000, 'A'), "Ссылка слишком длинная"},
        {"https://" + host + "/e/#_____w", "Не удалось прочитать данные каналов"},
    };
    for (const auto& [text, message] : cases) {
        page.setText(text);
        EXPECT_FALSE(page.hasLink()) << text.left(60).toStdString();
        EXPECT_FALSE(page.error().isEmpty()) << text.left(60).toStdString();
        EXPECT_FALSE(page.canSave());
        // A refused text must leave nothing behind from an earlier one: no link, no channel rows
        // and nothing to save.
        EXPECT_EQ(page.channels()->rowCount(), 0);
    }
    page.setText("https://example.org/e/#CgMSAQE");
    EXPECT_EQ(page.error(), "Это не ссылка на каналы Durazodaze");
    // Blank text counts as an empty field, which is neither a link nor a mistake.
    page.setText("   ");
    EXPECT_TRUE(page.error().isEmpty());
    EXPECT_FALSE(page.hasLink());
}

TEST_F(ChannelScreensTest, ImportTakesNoTextLongerThanALink) {
    ChannelImportController page(context.get());
    // A payload of exactly 16384 characters: one channel, padded by a field the reader skips.
    durazodaze::ChannelSet one;
    one.add_settings()->set_name("Север");
    QByteArray bytes = writeToBuffer(one);
    // 16384 Base64 characters carry 16384 / 4 * 3 = 12288 bytes. The channel takes bytes.size() of
    // them and the header of the padding field takes 3: one tag byte and two length bytes.
    const int padding = 12288 - int(bytes.size()) - 3;
    // The tag 0x7A is field 15 with wire type 2, a length-delimited field. The length follows as a
    // varint, low seven bits first with the continuation bit set, then the rest. Two bytes reach
    // 16383, which is enough for any padding below 12288.
    bytes.append(char(0x7A)).append(char(0x80 | (padding & 0x7F))).append(char(padding >> 7));
    bytes.append(QByteArray(padding, 'p'));
    const QString prefix = "https://" + ChannelLink::host() + "/e/#";
    // 12288 is divisible by 3, so the encoding ends without "=" signs and the payload is exactly
    // 4096 groups of 4 characters.
    const QString atLimit = prefix + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
    ASSERT_EQ(atLimit.size() - prefix.size(), 16384);
    // 6144 channel entries without a name fill a payload of 16384 characters.
    durazodaze::ChannelSet empty;
    // An entry without fields takes two bytes, its tag and a zero length, so 6144 entries make
    // 12288 bytes. That passes the length limit and has to be stopped by the channel count
    // instead.
    for (int i = 0; i < 6144; ++i) empty.add_settings();
    const QString emptyEntries = ChannelLink::encode(empty);
    ASSERT_EQ(emptyEntries.size() - prefix.size(), 16384);

    struct Case {
        const char* what;
        QString clipboard;
        QString error;  // empty: read, with one channel
        bool kept;      // longer than any link: the field keeps the text it had
    };
    // There are two length limits. One character over the payload limit is refused as a link, but
    // the text still enters the field; a megabyte is beyond any link and is kept out of the field
    // altogether.
    const QList<Case> cases{
        {"a payload of 16384 characters", atLimit, "", false},
        {"a payload of 16385 characters", atLimit + "A", "Ссылка слишком длинная", false},
        {"a megabyte", QString(1 << 20, QLatin1Char('A')), "Ссылка слишком длинная", true},
        {"6144 channel entries", emptyEntries, "В ссылке больше 8 каналов", false},
    };
    // A valid link with one channel, so that a refused paste has something to clear and a kept
    // text can be recognised.
    const QString before = linkOf({{"Юг", QByteArray(16, 'k')}}, false);
    for (const Case& c : cases) {
        // Both ways of pasting replace the whole field here: the button by itself, the paste key
        // because the range given to pasteInto() covers all of the old text.
        for (const bool button : {true, false}) {
            page.setText(before);
            ASSERT_TRUE(page.hasLink());
            QGuiApplication::clipboard()->setText(c.clipboard);
            if (button)
                page.paste();
            else
                page.pasteInto(0, int(before.size()));
            EXPECT_EQ(page.error(), c.error) << c.what;
            EXPECT_EQ(page.hasLink(), c.error.isEmpty()) << c.what;
            // In the megabyte case the field still shows the old valid link, yet the page has no
            // link and no channels: the state describes the refused paste, not the text that was
            // kept.
            EXPECT_EQ(page.channels()->rowCount(), c.error.isEmpty() ? 1 : 0) << c.what;
            // A text too long to be a link never enters the field: it keeps what it held.
            EXPECT_TRUE(page.text() == (c.kept ? before : c.clipboard)) << c.what;
        }
        // Typed (or put there otherwise) the same.
        page.setText(before);
        page.setText(c.clipboard);
        EXPECT_EQ(page.error(), c.error) << c.what;
        EXPECT_EQ(page.channels()->rowCount(), c.error.isEmpty() ? 1 : 0) << c.what;
    }
    // A paste key inserts at the cursor: the link completed from its payload.
    page.setText(prefix);
    QGuiApplication::clipboard()->setText(atLimit.mid(prefix.size()));
    // An empty range, with both ends at the end of the prefix, inserts without replacing anything.
    page.pasteInto(int(prefix.size()), int(prefix.size()));
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both texts of more than 16384
    // characters on a failure.
    EXPECT_TRUE(page.text() == atLimit);
    EXPECT_TRUE(page.hasLink());
}

TEST_F(ChannelScreensTest, ImportModeRulesAndSlotPlans) {
    storeChannel(0, 1, "", QByteArray(1, 1));
    storeChannel(1, 2, "Юг", QByteArray(16, 'k'));
    ChannelImportController page(context.get());
    connectRadio();

    // One channel for each kind of key: 32 bytes, one byte and none. Only the first of them is
    // shown as locked below.
    const QString plain =
        linkOf({{"Север", QByteArray(32, 'n')}, {"Вост", QByteArray(1, 1)}, {"Запад", QByteArray()}}, false);
    // The stored slots are read first: an add plan counts them.
    page.setText(plain);
    page.choose(true);
    // The stored slots arrive later than the text. Once they are in, 2 active slots and 3 new
    // channels give 5; before that the plan would count too few.
    ASSERT_TRUE(waitFor([&] { return page.slotLine() == "5 of 8 channel slots will be used"; }))
        << page.slotLine().toStdString();
    // The trailing space makes this a different text that still reads as the same link, so it
    // counts as an edit and takes the page from adding back to replacing.
    page.setText(plain + " ");
    ASSERT_TRUE(page.hasLink());
    // Replacing drops the two stored channels, so only the 3 from the link count.
    EXPECT_EQ(page.slotLine(), "3 of 8 channel slots will be used");
    EXPECT_FALSE(page.add());
    EXPECT_FALSE(page.isAddLink());
    EXPECT_TRUE(page.modeText().endsWith("Все существующие каналы будут удалены."));
    EXPECT_EQ(titlesOf(*page.channels()), (QStringList{"0 Север locked", "1 Вост open", "2 Запад open"}));
    EXPECT_TRUE(page.canSave());

    // Adding counts the active slots and the new ones.
    page.choose(true);
    EXPECT_TRUE(page.add());
    EXPECT_EQ(page.slotLine(), "5 of 8 channel slots will be used");
    EXPECT_EQ(page.modeText(), "В QR-коде были найдены следующие каналы. Существующие каналы будут сохранены.");
    // Any edit of the text returns to replacing.
    page.setText(plain);
    EXPECT_FALSE(page.add());

    // An add link is always added; replacing cannot be chosen.
    const QString adding = linkOf({{"Север", QByteArray(32, 'n')}}, true);
    page.setText(adding);
    EXPECT_TRUE(page.isAddLink());
    EXPECT_TRUE(page.add());
    page.choose(false);
    EXPECT_TRUE(page.add());
    // 2 active slots and 1 new channel.
    EXPECT_EQ(page.slotLine(), "3 of 8 channel slots will be used");

    // Too many channels for the free slots: the plan's error replaces the slot line.
    QList<std::pair<QString, QByteArray>> many;
    // 7 new channels and 2 active slots make 9, one more than the 8 there are. Names and keys all
    // differ, so the error comes from the count and not from two channels clashing.
    for (int i = 0; i < 7; ++i) many.append({QString("N%1").arg(i), QByteArray(16, char('a' + i))});
    page.setText(linkOf(many, true));
    EXPECT_TRUE(page.slotLine().isEmpty());
    EXPECT_FALSE(page.planError().isEmpty());
    EXPECT_FALSE(page.canSave());

    // A channel without a name.
    page.setText(linkOf({{"", QByteArray(1, 1)}}, false));
    EXPECT_EQ(titlesOf(*page.channels()), QStringList{"0 по умолчанию open"});

    // A valid plan cannot be saved while the radio cannot send.
    page.setText(plain);
    EXPECT_TRUE(page.canSave());
    sources->setCanSend(false);
    EXPECT_FALSE(page.canSave());
}

TEST_F(ChannelScreensTest, ImportAsksThenWritesAndReportsTheOutcome) {
    storeChannel(0, 1, "", QByteArray(1, 1));
    connectRadio();
    ChannelImportController page(context.get());
    ToastLog toasts;
    toasts.follow(&page);
    QSignalSpy asked(&page, &ChannelImportController::confirmRequested);
    QSignalSpy finished(&page, &ChannelImportController::finished);
    ASSERT_TRUE(waitFor([&] {
        page.setText(linkOf({{"Север", QByteArray(32, 'n')}}, true));
        // The stored primary channel and the one from the link. Waiting for this line makes sure
        // that the stored slots are in the plan before anything is written.
        return page.slotLine() == "2 of 8 channel slots will be used";
    }));

    // Not acknowledged: the page stays with its link.
    radio.result = DeliveryResult{DeliveryStatus::timeout};
    page.requestImport();
    ASSERT_EQ(asked.count(), 1);
    // The question is built from the mode: the signal carries the title first and then the text,
    // here for adding.
    EXPECT_EQ(asked[0][0].toString(), "Добавить каналы");
    EXPECT_EQ(asked[0][1].toString(), "Каналы будут добавлены на ноду.");
    page.confirm();
    ASSERT_TRUE(waitFor([&] { return !toasts.shown.isEmpty(); }));
    EXPECT_EQ(toasts.shown, QStringList{"2:Нода не подтвердила"});
    EXPECT_FALSE(page.busy());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(page.hasLink());

    // Acknowledged: stored, the page closes.
    radio.result = DeliveryResult{DeliveryStatus::acked};
    // Cleared so that the messages searched below belong to the second attempt only; the first one
    // was sent too, but never acknowledged.
    radio.sent.clear();
    page.requestImport();
    page.confirm();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    EXPECT_EQ(toasts.shown.last(), "1:Каналы сохранены");
    // The search does not depend on how many messages an import sends or in which order. Slot 1 is
    // expected because the primary channel holds slot 0.
    bool wroteSlot1 = false;
    for (const durazodaze::AdminMessage& m : radio.messages())
        wroteSlot1 = wroteSlot1 || (m.has_set_channel() && m.set_channel().index() == 1 &&
                                    m.set_channel().settings().name() == "Север");
    EXPECT_TRUE(wroteSlot1);

    // The channel is stored now: the same link would clash with it.
    ASSERT_TRUE(waitFor([&] { return !page.planError().isEmpty(); }));
    EXPECT_FALSE(page.canSave());
    // Another name and another key, so the clash is gone and the page can save again.
    page.setText(linkOf({{"Восток", QByteArray(32, 'e')}}, true));
    ASSERT_TRUE(page.canSave());

    // A confirmation without a question sends nothing.
    radio.sent.clear();
    // The earlier confirm() used up its question, so nothing is pending even though the plan is
    // valid. This keeps a repeated confirmation from writing the channels twice.
    page.confirm();
    QCoreApplication::processEvents();
    EXPECT_TRUE(radio.sent.isEmpty());

    // The radio left meanwhile: a clear failure, nothing locked.
    radio.own.reset();
    // The question is still asked; the missing node number only shows once the write starts. The
    // check looks at the start of the message alone, as the reason after it is not what matters
    // here.
    page.requestImport();
    page.confirm();
    ASSERT_TRUE(waitFor([&] { return toasts.shown.last().startsWith("2:Не удалось сохранить: "); }));
    EXPECT_FALSE(page.busy());
}

TEST_F(ChannelScreensTest, PastingTakesTheClipboardText) {
    ChannelImportController page(context.get());
    const QString link = linkOf({{"Север", QByteArray(32, 'n')}}, false);
    QGuiApplication::clipboard()->setText(link);
    page.paste();
    EXPECT_EQ(page.text(), link);
    EXPECT_TRUE(page.hasLink());
    QGuiApplication::clipboard()->clear();
    // An empty clipboard is ignored: pasting it must not wipe the link already in the field.
    page.paste();
    EXPECT_EQ(page.text(), link);
}
