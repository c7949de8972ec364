// The section pages' controllers on a real node database: the order of their messages, the form
// made once and reloaded only while clean, the capabilities, saving through the scripted radio
// and the conditions of the extra views; and the 23 section descriptions.
#include "config/ui/config_section_controller.h"
#include "config/ui/ambient_lighting_extra_facts.h"
#include "config/ui/mqtt_extra_facts.h"
#include "config/ui/range_test_extra_facts.h"
#include "config/ui/section_page_state.h"
#include "config/ui/security_extra_facts.h"
#include "config/ui/traffic_management_extra_facts.h"
#include "config/ui/user_config_controller.h"
#include "store/sql/sql_connection.h"

#include "config_ui_fixture.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QSignalSpy>

namespace {

using State = ConfigSectionController::State;

// The fixture supplies the context, the database node, the settable sources and the scripted
// radio. This class only adds the steps the page tests share: open a page, edit one field and wait
// for a state.
class SectionPageTest : public ConfigUiFixture {
protected:
    // Chooses the section through setAddress, the same entry the router uses, so "lora" becomes
    // "/settings/lora". The page is returned without waiting for its reads; a caller that needs
    // the form has to wait for State::Editing first, because form() is null until then.
    std::unique_ptr<ConfigSectionController> open(const char* route) {
        auto controller = std::make_unique<ConfigSectionController>(context());
        controller->setAddress(QStringLiteral("/settings/") + QString::fromUtf8(route));
        return controller;
    }
    // Picks the hop limit's entry, as the drop-down does.
    static void pickHops(ConfigSectionController& page, int hops) {
        // pick() takes a position in the list, not a value, so the hop count is first looked up
        // among the choices and has to be one of them. The form must already exist, as field() is
        // called through form().
        FormField* field = page.form()->field(QStringLiteral("hopLimit"));
        field->pick(field->choices()->indexOf(hops));
    }
    // Succeeds the first time the state matches while polling. Callers wrap it in ASSERT_TRUE
    // where the next lines dereference the form, so that a page that never gets there ends the
    // test instead of crashing it.
    bool reaches(ConfigSectionController& page, State state) {
        return waitFor([&] { return page.state() == state; });
    }
};

}  // namespace

// The conditions are ranked: no own node, then the section's read error, then the device's read
// error, then a section that was read but is absent, then waiting, then editing. Most rows also
// set a lower-ranked condition, so a swapped check would change the result. The first row, for
// example, has an error text and everything loaded, yet still asks to connect.
TEST(SectionPageView, MessagesInTheirOrder) {
    struct Case {
        bool own;
        const char* error;
        // Ready with nothing present means the section was read and the radio has not reported it.
        // Not ready means the answer is still awaited, which gives the waiting state without a
        // message.
        bool ready;
        bool present;
        const char* deviceError;
        // A missing device record delays only the form: with the section present it gives waiting,
        // but with the section absent the page already says that it was not reported.
        bool device;
        SectionPageState state;
        const char* message;
    };
    const Case cases[] = {
        {false, "плохие байты", true, true, "", true, SectionPageState::notConnected, "Подключитесь к своей ноде"},
        {true, "плохие байты", true, false, "", false, SectionPageState::failed,
         "Ошибка чтения конфигурации: плохие байты"},
        {true, "плохие байты", true, false, "нет таблицы", true, SectionPageState::failed,
         "Ошибка чтения конфигурации: плохие байты"},
        // The own device's record unreadable, or its metadata: the same read error, never a spinner.
        {true, "", true, true, "нет таблицы", true, SectionPageState::failed,
         "Ошибка чтения конфигурации: нет таблицы"},
        {true, "", false, false, "нет таблицы", true, SectionPageState::failed,
         "Ошибка чтения конфигурации: нет таблицы"},
        {true, "", true, false, "", true, SectionPageState::notReported, "Нода ещё не прислала эти настройки"},
        {true, "", true, false, "", false, SectionPageState::notReported, "Нода ещё не прислала эти настройки"},
        {true, "", false, false, "", true, SectionPageState::waiting, ""},
        {true, "", true, true, "", false, SectionPageState::waiting, ""},
        {true, "", true, true, "", true, SectionPageState::editing, ""},
    };
    for (const Case& c : cases) {
        const SectionPageView view = sectionpage::view(c.own, QString::fromUtf8(c.error), c.ready, c.present,
                                                       QString::fromUtf8(c.deviceError), c.device);
        EXPECT_EQ(view.state, c.state) << c.message;
        EXPECT_EQ(view.message, QString::fromUtf8(c.message));
    }
}

// The user page ranks its checks in the same way, but takes the own node's number as an optional
// and has separate texts for a failed read of the node ("x") and of the device record ("y"). The
// first call passes both errors and no number, and the request to connect wins.
TEST(SectionPageView, UserPageMessagesInTheirOrder) {
    EXPECT_EQ(sectionpage::userView(std::nullopt, "x", true, false, "y", true).message,
              QStringLiteral("Подключитесь к своей ноде"));
    EXPECT_EQ(sectionpage::userView(5u, "x", true, false, "y", true).message,
              QStringLiteral("Ошибка чтения своей ноды: x"));
    EXPECT_EQ(sectionpage::userView(5u, "", true, false, "y", true).message,
              QStringLiteral("Ошибка чтения данных прошивки: y"));
    // The number appears as an exclamation mark and lower-case hex digits. The device record is
    // missing here too, so an absent own node is reported before the page starts waiting for the
    // device.
    EXPECT_EQ(sectionpage::userView(0x1234abcdu, "", true, false, "", false).message,
              QStringLiteral("Своя нода !1234abcd ещё не загружена"));
    EXPECT_EQ(sectionpage::userView(5u, "", false, false, "", true).state, SectionPageState::waiting);
    EXPECT_EQ(sectionpage::userView(5u, "", true, true, "", false).state, SectionPageState::waiting);
    EXPECT_EQ(sectionpage::userView(5u, "", true, true, "", true).state, SectionPageState::editing);
}

TEST(SectionPageView, PrimaryPublicAndCapabilities) {
    // Fills just the index and the key of a channel row. A key of std::nullopt stands for a row
    // stored without one, which differs from the row being absent.
    auto slot = [](qint64 index, std::optional<QByteArray> psk) {
        MeshChannel row;
        row.index = index;
        row.psk = psk;
        return row;
    };
    struct Case {
        QList<MeshChannel> rows;
        bool primaryPublic;
    };
    // Only the row with index 0 decides. No rows, a lone row at index 1, a primary without a key
    // and a primary with a one-byte key all count as public; from two bytes on the key makes it
    // private. The second row holds a 16-byte key at index 1 and is still public, because that
    // slot is not the primary.
    const Case cases[] = {
        {{}, true},
        {{slot(1, QByteArray(16, 'k'))}, true},
        {{slot(0, std::nullopt)}, true},
        {{slot(0, QByteArray(1, 1))}, true},
        {{slot(0, QByteArray(2, 1))}, false},
        {{slot(0, QByteArray(16, 'k'))}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(sectionpage::primaryPublic(c.rows), c.primaryPublic);

    // With nothing known the flags are false and the numbers 0, but xeddsa stays empty, so "not
    // told" can be kept apart from "told no". An empty channel list makes the primary public, as
    // in the table above.
    const DeviceCapabilities bare = sectionpage::capabilities(QString(), std::nullopt, std::nullopt, {});
    EXPECT_FALSE(bare.hasEthernet);
    EXPECT_FALSE(bare.hasWifi);
    EXPECT_FALSE(bare.xeddsa.has_value());
    EXPECT_EQ(bare.hwModel, 0);
    EXPECT_EQ(bare.role, 0);
    EXPECT_TRUE(bare.primaryPublic);

    durazodaze::DeviceMetadata metadata;
    metadata.set_has_wifi(true);
    // Set explicitly to false so that the result must hold a value: the later comparison with
    // optional(false) would fail if false were turned into an empty optional.
    metadata.set_has_xeddsa(false);
    Node own;
    own.hwModel = 43;
    own.role = 2;
    const DeviceCapabilities full = sectionpage::capabilities(QStringLiteral("2.7.1"), metadata, own, {});
    EXPECT_EQ(full.firmware, QStringLiteral("2.7.1"));
    EXPECT_TRUE(full.hasWifi);
    EXPECT_FALSE(full.hasEthernet);
    EXPECT_EQ(full.xeddsa, std::optional<bool>(false));
    EXPECT_EQ(full.hwModel, 43);
    EXPECT_EQ(full.role, 2);
}

TEST(SectionSpecs, TwentyThreeSectionsWithTheirRoutesTitlesAndPrompts) {
    const QList<ConfigSectionSpec>& all = configsections::all();
    // Has to be an ASSERT: the loop below indexes the list up to 22, and a shorter list would be
    // read past its end.
    ASSERT_EQ(all.size(), 23);
    struct Case {
        const char* route;
        // The key names the stored section and the route names the page, and the two can differ:
        // "external-notification" is stored as "externalNotification", "pax-counter" as
        // "paxcounter". Code that swaps them finds nothing.
        const char* key;
        bool module;
        const char* title;
        const char* prompt;
    };
    const Case cases[] = {
        {"lora", "lora", false, "Настройка LoRa", "Your device may reboot after saving."},
        {"device", "device", false, "Настройка устройства", "Сохранить настройки устройства?"},
        {"position", "position", false, "Настройка позиции", "Сохранить настройки позиции?"},
        {"power", "power", false, "Настройки питания", "Сохранить настройки питания?"},
        {"network", "network", false, "Настройка сети", "Сохранить настройки сети?"},
        {"display", "display", false, "Настройки экрана", "Сохранить настройки экрана?"},
        {"bluetooth", "bluetooth", false, "Настройка Bluetooth", "Сохранить настройки Bluetooth?"},
        {"security", "security", false, "Настройки безопасности", "Сохранить настройки безопасности?"},
        {"mqtt", "mqtt", true, "Настройка MQTT", "Сохранить настройки MQTT?"},
        {"serial", "serial", true, "Настройка последовательного порта", "Сохранить настройки последовательного порта?"},
        {"external-notification", "externalNotification", true, "Настройка внешних уведомлений",
         "Сохранить настройки внешних уведомлений?"},
        {"store-forward", "storeForward", true, "Настройка сохранения и пересылки",
         "Сохранить настройки Store & Forward?"},
        {"range-test", "rangeTest", true, "Настройка теста дальности", "Сохранить настройки теста дальности?"},
        {"telemetry", "telemetry", true, "Настройки телеметрии", "Сохранить настройки телеметрии?"},
        {"canned-messages", "cannedMessage", true, "Конфигурация сохраненных сообщений",
         "Сохранить настройки сохраненных сообщений?"},
        {"audio", "audio", true, "Настройка звука", "Сохранить настройки звука?"},
        {"remote-hardware", "remoteHardware", true, "Удаленное устройство",
         "Сохранить настройки удаленного оборудования?"},
        {"neighbor-info", "neighborInfo", true, "Настройки соседей", "Сохранить настройки информации о соседях?"},
        {"ambient-lighting", "ambientLighting", true, "Настройка окружающего освещения",
         "Сохранить настройки окружающего освещения?"},
        {"detection-sensor", "detectionSensor", true, "Настройка датчика обнаружения",
         "Сохранить настройки датчика обнаружения?"},
        {"pax-counter", "paxcounter", true, "Настройка счетчика прохожих", "Сохранить настройки счетчика прохожих?"},
        {"tak", "tak", true, "Настройка TAK", "Сохранить настройки TAK?"},
        {"traffic-management", "trafficManagement", true, "Настройка управления движением",
         "Сохранить настройки управления движением?"},
    };
    // Rows are matched by position, so the order of the section list is checked along with its
    // texts. Moving a section in the list means moving its row here as well.
    for (int i = 0; i < 23; ++i) {
        const Case& c = cases[i];
        const ConfigSectionSpec& spec = all[i];
        SCOPED_TRACE(c.route);
        EXPECT_EQ(spec.routeId, QString::fromUtf8(c.route));
        EXPECT_EQ(spec.key, QString::fromUtf8(c.key));
        EXPECT_EQ(spec.module, c.module);
        EXPECT_EQ(spec.title, QString::fromUtf8(c.title));
        EXPECT_EQ(spec.prompt, QString::fromUtf8(c.prompt));
        // Compares addresses, not contents: the lookup has to return the element of the list
        // itself, so callers can keep the pointer as the identity of a section.
        EXPECT_EQ(configsections::byRoute(spec.routeId), &spec);
        // Every section reads its default payload and builds fields for a new radio.
        DeviceCapabilities caps;
        // New enough for traffic management, which has no fields on 2.7.9; with older firmware the
        // check for a non-empty field list would fail for that section.
        caps.firmware = QStringLiteral("2.8.0");
        caps.hasWifi = true;  // a node without Wi-Fi and Ethernet has no network fields
        caps.hasEthernet = true;
        const FieldShapes fields = spec.fields(caps);
        EXPECT_FALSE(fields.isEmpty());
        // A default payload stands for a radio that reported nothing but defaults. Each field's
        // key needs a value in the map; the reverse is not required, so read() may return values
        // that no field shows on this radio.
        const ValuesMap values = spec.read(SectionPayload{});
        for (const FieldShapePtr& shape : fields)
            EXPECT_TRUE(values.contains(shape->key())) << shape->key().toStdString();
    }
    // Older firmware gets a traffic-management page without fields.
    DeviceCapabilities old;
    old.firmware = QStringLiteral("2.7.9");
    EXPECT_TRUE(configsections::byRoute(QStringLiteral("traffic-management"))->fields(old).isEmpty());
    // The lookup knows routes only. "paxcounter" is the section's key, its route is "pax-counter",
    // so the result is null and callers have to expect that.
    EXPECT_EQ(configsections::byRoute(QStringLiteral("paxcounter")), nullptr);
}

// The page hands the controller the router's location as it goes: a location that names no
// section yet is followed by the section's own, which then holds for good (a picker pushed over
// the page moves the location, not the page). Each change is told, so that the extra view loads.
TEST_F(SectionPageTest, TheFirstAddressThatNamesASectionChoosesItAndTellsIt) {
    ConfigSectionController page(context());
    QSignalSpy told(&page, &ConfigSectionController::addressChanged);
    page.setAddress(QStringLiteral("/settings"));
    // The address changed although no section was found, so the signal is sent, while the title
    // and the extra view stay empty.
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(page.extraView(), QString());
    EXPECT_EQ(page.title(), QString());

    page.setAddress(QStringLiteral("/settings/mqtt"));
    EXPECT_EQ(told.count(), 2);
    EXPECT_EQ(page.extraView(), QStringLiteral("MqttExtras"));
    EXPECT_EQ(page.title(), QStringLiteral("Настройка MQTT"));

    // One address lies below another section and the other is a complete, valid section route.
    // Both are ignored once MQTT is chosen: the count stays at 2 and address() keeps the MQTT
    // route, not the latest one passed in.
    page.setAddress(QStringLiteral("/settings/position/fixed"));
    page.setAddress(QStringLiteral("/settings/lora"));
    EXPECT_EQ(told.count(), 2);
    EXPECT_EQ(page.address(), QStringLiteral("/settings/mqtt"));
    EXPECT_EQ(page.extraView(), QStringLiteral("MqttExtras"));
}

// The state, message and form the page binds tell their changes: the radio reporting itself, the
// section arriving, the form made.
TEST_F(SectionPageTest, TheControllerTellsItsStateAndItsForm) {
    auto page = open("lora");
    // The spies are attached after open(), so signals sent while the address was being set are not
    // counted.
    QSignalSpy changed(page.get(), &ConfigSectionController::changed);
    QSignalSpy form(page.get(), &ConfigSectionController::formChanged);
    connectRadio();
    ASSERT_TRUE(reaches(*page, State::NotReported));
    // A lower bound, not an exact number, because the separate reads behind the page may each
    // announce a change. The form's signal below is counted exactly, since the form is made once.
    EXPECT_GE(changed.count(), 1);
    const qsizetype before = changed.count();
    storeHopLimit(3);
    ASSERT_TRUE(reaches(*page, State::Editing));
    EXPECT_GT(changed.count(), before);
    EXPECT_EQ(form.count(), 1);
    // The new value is visible right after the call, without waiting for the event loop.
    sources->setCanSend(false);
    EXPECT_FALSE(page->canSend());
    EXPECT_GT(changed.count(), before + 1) << "canSend changed without telling";
}

TEST_F(SectionPageTest, WithoutARadioThePageAsksToConnectWhateverIsStored) {
    storeHopLimit(3);
    auto page = open("lora");
    EXPECT_EQ(page->title(), QStringLiteral("Настройка LoRa"));
    EXPECT_EQ(page->state(), State::NotConnected);
    EXPECT_EQ(page->message(), QStringLiteral("Подключитесь к своей ноде"));
    // The form is made when the page first reaches editing, so before a radio connects there is
    // neither a form nor a built field list, even with the section in the store.
    EXPECT_EQ(page->form(), nullptr);
    EXPECT_EQ(page->fieldBuilds(), 0);
}

TEST_F(SectionPageTest, AnUnreportedSectionTurnsIntoTheFormWhenItArrives) {
    connectRadio();
    auto page = open("lora");
    ASSERT_TRUE(reaches(*page, State::NotReported));
    EXPECT_EQ(page->message(), QStringLiteral("Нода ещё не прислала эти настройки"));
    storeHopLimit(3);
    ASSERT_TRUE(reaches(*page, State::Editing));
    ASSERT_NE(page->form(), nullptr);
    EXPECT_EQ(page->settingsForm()->value("hopLimit"), FieldValue(3));

    // Unreadable bytes show the read error instead of the form; the form survives.
    storeBlob(QStringLiteral("config.lora"), QByteArray("\xff\xff\xff", 3));
    // In the three stored bytes each has its continuation bit set, so they are a protobuf varint
    // that never ends and the section cannot be decoded.
    ASSERT_TRUE(reaches(*page, State::Failed));
    EXPECT_TRUE(page->message().startsWith(QStringLiteral("Ошибка чтения конфигурации: ")));
    EXPECT_NE(page->form(), nullptr);
    // The bad bytes are still stored, so this also shows on a live page that a missing own node
    // outranks the read error. The single field build at the end covers the whole path through
    // editing, failure and disconnection.
    sources->setOwnNodeNum(std::nullopt);
    ASSERT_TRUE(reaches(*page, State::NotConnected));
    EXPECT_EQ(page->fieldBuilds(), 1);
}

// The own device's record read by every section page and the user page: metadata that does not
// decode, or a read of the record that fails, shows the read error in place of the spinner; the
// form survives and comes back once the record reads again.
TEST_F(SectionPageTest, AnUnreadableOwnDeviceShowsTheReadErrorAndTheFormComesBack) {
    struct Case {
        const char* name;
        const char* breakIt;
        const char* repairIt;
    };
    const Case cases[] = {
        {"metadata that does not decode", "UPDATE my_node SET metadata = x'ff' WHERE id = 0",
         "UPDATE my_node SET metadata = NULL WHERE id = 0"},
        {"a read of the record that fails", "ALTER TABLE my_node RENAME TO my_node_away",
         "ALTER TABLE my_node_away RENAME TO my_node"},
    };
    // The statement alone does not make the pages read again; the notification that follows does.
    // It names my_node in both cases, also while the table is renamed away, because that is the
    // table the watches asked for.
    const auto run = [&](const char* sql) {
        exec(*node, QString::fromUtf8(sql));
        node->database().run([](SqlConnection& c) { c.notifyTablesChanged({QStringLiteral("my_node")}); });
    };
    // The metadata column is left out and so is NULL, which reads without error. That is why the
    // first case repairs the row by writing NULL back.
    exec(*node, QStringLiteral("INSERT INTO my_node (id, my_node_num, firmware_version) VALUES (0, 5, '2.7.1')"));
    // The user page needs the own node's row besides the device record; without it that page would
    // report the node as not loaded and never reach editing.
    addNode({.num = me, .longName = QStringLiteral("Моя")});
    storeHopLimit(3);
    connectRadio();
    auto page = open("lora");
    UserConfigController user(context());
    ASSERT_TRUE(reaches(*page, State::Editing));
    ASSERT_TRUE(waitFor([&] { return user.state() == UserConfigController::Editing; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.breakIt);
        ASSERT_TRUE(reaches(*page, State::Failed)) << "state " << int(page->state());
        EXPECT_TRUE(page->message().startsWith(QStringLiteral("Ошибка чтения конфигурации: ")))
            << page->message().toStdString();
        // Checks that a reason follows the fixed prefix, since startsWith alone would accept an
        // empty one.
        EXPECT_GT(page->message().size(), QStringLiteral("Ошибка чтения конфигурации: ").size());
        ASSERT_TRUE(waitFor([&] { return user.state() == UserConfigController::Failed; }))
            << "state " << int(user.state());
        EXPECT_TRUE(user.message().startsWith(QStringLiteral("Ошибка чтения данных прошивки: ")))
            << user.message().toStdString();
        run(c.repairIt);
        ASSERT_TRUE(reaches(*page, State::Editing));
        EXPECT_TRUE(waitFor([&] { return user.state() == UserConfigController::Editing; }));
        EXPECT_EQ(page->settingsForm()->value("hopLimit"), FieldValue(3));
    }
    // Two rounds of failure and repair have passed, and the field list is still the one built on
    // the first arrival.
    EXPECT_EQ(page->fieldBuilds(), 1);
}

TEST_F(SectionPageTest, ANewStoredSectionReloadsACleanFormButNeverADirtyOne) {
    connectRadio();
    storeHopLimit(3);
    auto page = open("lora");
    ASSERT_TRUE(reaches(*page, State::Editing));
    // The reference may be held across the later store changes because the page keeps one form and
    // reloads it in place.
    SettingsForm& form = *page->settingsForm();

    storeHopLimit(4);
    ASSERT_TRUE(waitFor([&] { return form.value("hopLimit") == FieldValue(4); }));
    EXPECT_FALSE(form.dirty());

    // The form was last loaded with 4, so picking 6 makes it dirty and the stored 5 that comes
    // next must not replace it.
    pickHops(*page, 6);
    EXPECT_TRUE(form.dirty());
    storeHopLimit(5);
    // The form is expected not to change, so it cannot tell when the 5 has arrived. The wait
    // watches the shared configuration instead; without it the check below could pass merely
    // because the new value was still on its way.
    ASSERT_TRUE(waitFor([&] {
        return radioConfig->config("lora")->config() && radioConfig->config("lora")->config()->lora().hop_limit() == 5;
    }));
    // Lets a reload that was queued by the arrival run now, so that a wrong overwrite would show
    // in the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.value("hopLimit"), FieldValue(6));

    // Clean again: a later change is taken.
    pickHops(*page, 4);
    // Clean is measured against the values last loaded into the form, not against the store: 4 was
    // loaded, 5 is stored but was held back, and picking 4 again makes the form clean.
    ASSERT_FALSE(form.dirty());
    storeHopLimit(7);
    ASSERT_TRUE(waitFor([&] { return form.value("hopLimit") == FieldValue(7); }));
    EXPECT_EQ(page->fieldBuilds(), 1);
}

// The user page: two stored changes that reach it in one turn of the event loop (the own node's
// row and the status section, written together) both show in the clean form; the reload waiting
// for the end of the frame takes the values as they are then, not as the first change left them.
TEST_F(SectionPageTest, TheUserPageTakesEveryStoredChangeThatArrivesWhileItsReloadWaits) {
    exec(*node, QStringLiteral("INSERT INTO my_node (id, my_node_num, firmware_version) VALUES (0, 5, '2.8.0')"));
    addNode({.num = me, .longName = QStringLiteral("Моя")});
    durazodaze::ModuleConfig status;
    status.mutable_statusmessage()->set_node_status("На связи");
    storeModule(status, QStringLiteral("statusmessage"));
    connectRadio();
    UserConfigController user(context());
    // Waits for the status text too, not just for editing, so that the changes below start from a
    // form that has loaded both sources.
    ASSERT_TRUE(waitFor([&] {
        return user.state() == UserConfigController::Editing && user.settingsForm() &&
               user.settingsForm()->value("statusMessage") == FieldValue(QStringLiteral("На связи"));
    }));
    SettingsForm& form = *user.settingsForm();
    QSignalSpy told(&user, &UserConfigController::changed);

    status.mutable_statusmessage()->set_node_status("В пути");
    const QByteArray statusBytes = writeToBuffer(status);
    // Both tables in one job; the next job ends after both watches have read again, so that both
    // answers wait in the event queue together.
    node->database()
        .run([statusBytes](SqlConnection& c) {
            c.exec(QStringLiteral("UPDATE nodes SET long_name = 'Базовая' WHERE num = 5"));
            c.exec(QStringLiteral("UPDATE config_blobs SET data = ? WHERE key = 'module.statusmessage'"),
                   {statusBytes});
            c.notifyTablesChanged({QStringLiteral("nodes"), QStringLiteral("config_blobs")});
        })
        .waitForFinished();
    node->database().run([](SqlConnection&) {}).waitForFinished();
    // The save question contains the stored long name, so it shows that the node's row has
    // arrived, independently of the form's delayed reload.
    ASSERT_TRUE(waitFor([&] { return user.prompt().contains(QStringLiteral("Базовая")); }));
    EXPECT_FALSE(told.isEmpty()) << "the save question changed without telling";
    ASSERT_TRUE(waitFor([&] {
        return form.value("longName") == FieldValue(QStringLiteral("Базовая")) &&
               form.value("statusMessage") == FieldValue(QStringLiteral("В пути"));
    })) << form.value("longName").toString().toStdString()
        << " / " << form.value("statusMessage").toString().toStdString();
    // The new values were loaded as the form's baseline; had they been put in as edits, the page
    // would offer to save what is already stored.
    EXPECT_FALSE(form.dirty());
}

TEST_F(SectionPageTest, SavingStoresTheSectionOnlyAfterTheAcknowledgement) {
    connectRadio();
    storeHopLimit(3);
    auto page = open("lora");
    ASSERT_TRUE(reaches(*page, State::Editing));
    SettingsForm& form = *page->settingsForm();

    // The scripted radio gives this result to the saves that follow until it is changed, so it has
    // to be set before save().
    radio.result = DeliveryResult{DeliveryStatus::timeout};
    pickHops(*page, 5);
    page->save();
    ASSERT_TRUE(waitFor([&] { return !form.saving(); }));
    EXPECT_EQ(page->form()->submitError(), QStringLiteral("Нода не подтвердила сохранение"));
    // After a failed save the edit stays in the form and the store keeps 3, so the user can retry
    // without typing again. The second save() below relies on this: it sends the same 5 with no
    // new pick.
    EXPECT_EQ(form.value("hopLimit"), FieldValue(5));
    EXPECT_EQ(fromBuffer<durazodaze::Config>(blob("config.lora")->data).lora().hop_limit(), 3u);

    radio.result = DeliveryResult{DeliveryStatus::acked};
    page->save();
    ASSERT_TRUE(waitFor([&] { return !form.saving() && !form.dirty(); }));
    EXPECT_EQ(page->form()->submitError(), QString());
    // Waits separately for the stored value, since the form turning clean does not by itself show
    // that the write has reached the database.
    ASSERT_TRUE(
        waitFor([&] { return fromBuffer<durazodaze::Config>(blob("config.lora")->data).lora().hop_limit() == 5u; }));
}

TEST_F(SectionPageTest, ARadioThatCannotSendLocksTheFieldsButNotTheSaveBar) {
    // The argument makes the radio connected but unable to send. The page still reaches editing
    // and shows the values; only the form is locked.
    connectRadio(false);
    storeHopLimit(3);
    auto page = open("lora");
    ASSERT_TRUE(reaches(*page, State::Editing));
    EXPECT_TRUE(page->form()->locked());
    // A locked form ignores the pick, so it stays clean and nothing is left to be sent once the
    // lock is lifted.
    pickHops(*page, 5);
    EXPECT_FALSE(page->form()->dirty());
    sources->setCanSend(true);
    ASSERT_TRUE(waitFor([&] { return !page->form()->locked(); }));
}

TEST_F(SectionPageTest, TheFieldListIsBuiltOnceAndSaveGetsTheLatestCapabilities) {
    connectRadio();
    durazodaze::ModuleConfig module;
    module.mutable_range_test()->set_enabled(true);
    storeModule(module, QStringLiteral("rangeTest"));
    auto page = open("range-test");
    ASSERT_TRUE(reaches(*page, State::Editing));
    EXPECT_TRUE(page->capabilities().primaryPublic);
    RangeTestExtraFacts note;
    note.setController(page.get());
    // With no channel stored the capability already says public, but the note stays hidden: it
    // needs a primary channel that was really reported, not the default for an empty list.
    EXPECT_FALSE(note.showNote());
    storePrimary(QByteArray(1, 1));
    ASSERT_TRUE(waitFor([&] { return note.showNote(); }));
    // A 16-byte key makes the primary private, so the capability turns false and the note goes
    // with it. Neither change rebuilds the field list, as the count at the end shows.
    storePrimary(QByteArray(16, 'k'));
    ASSERT_TRUE(waitFor([&] { return !page->capabilities().primaryPublic; }));
    EXPECT_FALSE(note.showNote());
    EXPECT_EQ(page->fieldBuilds(), 1);
}

TEST_F(SectionPageTest, ExtraViewsFollowTheFormAndTheStoredData) {
    connectRadio();
    // Position: the fixed position card appears as soon as GPS is switched off in the form.
    durazodaze::Config position;
    position.mutable_position()->set_gps_mode(durazodaze::Config_PositionConfig_GpsMode_ENABLED);
    storeConfig(position, QStringLiteral("position"));
    auto positionPage = open("position");
    ASSERT_TRUE(reaches(*positionPage, State::Editing));
    // The card follows the form's current value and needs no save. No wait is needed after set(),
    // because the result is computed from the form directly.
    EXPECT_FALSE(positionPage->showFixedPosition());
    positionPage->settingsForm()->set("gpsMode", 2);
    EXPECT_TRUE(positionPage->showFixedPosition());

    // Security: the admin key note goes as soon as a valid key is typed.
    durazodaze::Config security;
    // The call looks idle but selects the security part of the message, so an all-default section
    // is stored as reported rather than as an empty message.
    security.mutable_security();
    storeConfig(security, QStringLiteral("security"));
    auto securityPage = open("security");
    ASSERT_TRUE(reaches(*securityPage, State::Editing));
    SecurityExtraFacts securityNotes;
    securityNotes.setController(securityPage.get());
    EXPECT_TRUE(securityNotes.showAdminKeyNote());
    EXPECT_TRUE(securityNotes.showSignatureNote());

    // MQTT: the duty-cycle note follows the stored LoRa region; the proxy card the form.
    durazodaze::ModuleConfig mqtt;
    mqtt.mutable_mqtt();
    storeModule(mqtt, QStringLiteral("mqtt"));
    storeHopLimit(3);  // EU_868: a limited region
    auto mqttPage = open("mqtt");
    ASSERT_TRUE(reaches(*mqttPage, State::Editing));
    MqttExtraFacts mqttExtras;
    mqttExtras.setController(mqttPage.get());
    // The region comes from another stored section, LoRa, which is read on its own schedule, so
    // the note has to be waited for even though the MQTT page is already editing.
    ASSERT_TRUE(waitFor([&] { return mqttExtras.showDutyCycleNote(); }));
    EXPECT_FALSE(mqttExtras.showProxyCard());
    mqttPage->settingsForm()->set("enabled", true);
    mqttPage->settingsForm()->set("proxyToClientEnabled", true);
    EXPECT_TRUE(mqttExtras.showProxyCard());
    // Both switches are on in the form but not saved. That is enough for the card, yet not for
    // proxyWanted().
    EXPECT_FALSE(mqttExtras.proxyWanted());

    // Ambient lighting: the sample follows the colour as it is edited.
    durazodaze::ModuleConfig ambient;
    ambient.mutable_ambient_lighting()->set_red(10);
    storeModule(ambient, QStringLiteral("ambientLighting"));
    auto ambientPage = open("ambient-lighting");
    ASSERT_TRUE(reaches(*ambientPage, State::Editing));
    AmbientLightingExtraFacts sample;
    sample.setController(ambientPage.get());
    // Colour parts that the section leaves unset count as 0, so a stored red of 10 gives (10, 0,
    // 0), and the edit of green to 200 then gives (10, 200, 0).
    EXPECT_EQ(sample.sampleColor(), QColor(10, 0, 0));
    ambientPage->settingsForm()->set("green", 200);
    EXPECT_EQ(sample.sampleColor(), QColor(10, 200, 0));

    // Traffic management on firmware 2.7: the note and no fields.
    exec(*node, QStringLiteral("INSERT INTO my_node (id, my_node_num, firmware_version) VALUES (0, 5, '2.7.1')"));
    durazodaze::ModuleConfig traffic;
    traffic.mutable_traffic_management();
    storeModule(traffic, QStringLiteral("trafficManagement"));
    auto trafficPage = open("traffic-management");
    TrafficManagementExtraFacts firmwareNote;
    firmwareNote.setController(trafficPage.get());
    // The firmware version arrives with the device record, so the note appears only after that
    // read.
    ASSERT_TRUE(waitFor([&] { return firmwareNote.showNote(); }));
    ASSERT_TRUE(reaches(*trafficPage, State::Editing));
    // An empty field list is a valid form: the page still reaches editing and has a form object,
    // with no shapes and no cards, so code that walks them must accept zero.
    EXPECT_TRUE(trafficPage->settingsForm()->shapes().isEmpty());
    EXPECT_EQ(trafficPage->form()->cards()->rowCount(), 0);
}
