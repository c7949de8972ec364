// The radio settings pages under X with the kit and nothing above it, connected to the fake radio
// over TCP: a user opens a page, edits a field, presses "Сохранить" and confirms; the fake radio
// keeps the new value and the node database stores it only after the acknowledgement; a refusal
// keeps the edit and says so. The same on the MQTT and user pages, and the fixed position on the
// position page, whose picker the page asks for and which asks to go back.
#include "app/provider_container.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/int_field_shape.h"
#include "config/settings_form.h"
#include "config/settings_pages.h"
#include "config/text_field_shape.h"
#include "config/ui/config_context.h"
#include "config/ui/config_section_controller.h"
#include "config/ui/platform_file_dialogs.h"
#include "config/ui/settings_form_model.h"
#include "core/proto/wire.h"
#include "core/radio/radio_session.h"
#include "core/transport/endpoint.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "fake_tiles/local_tiles.h"
#include "kit/kit.h"
#include "kit/theme.h"
#include "kit/toasts.h"
#include "map/ui/map_context.h"
#include "settings/appearance.h"
#include "settings/radio_config.h"
#include "store/app_database.h"
#include "store/tables/config_blobs_table.h"
#include "store/tables/nodes_table.h"
#include "support/feature_window.h"
#include "support/memory_secret_store.h"
#include "support/quick_items.h"
#include "support/test_home.h"

#include "../screen_clicks.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>

void qml_register_types_TarvoltMesh_Config();
void qml_register_types_TarvoltMesh_Map();

namespace {

using namespace screens;

// The radio settings pages in a window with the kit and nothing above it, over a provider
// container linked to the fake radio, with the map's and their own context as the shell builds them.
class ConfigScreens : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "the screens draw on an X display: is Xvfb installed? (the GUI test main starts one)";
        // The maps draw tiles from a tile server on 127.0.0.1, never from the internet.
        tiles = std::make_unique<LocalTiles>(useTemporaryHome() + QStringLiteral("/.cache/tiles"));
        ASSERT_TRUE(server.listen());
        ProviderContainer::Options options;
        options.secretStore = std::make_shared<MemorySecretStore>();
        container = std::make_unique<ProviderContainer>(std::move(options));
        providers = container.get();
        const QFuture<void> prepared = providers->prepareNodeDb();
        ASSERT_TRUE(waitFor([&] { return prepared.isFinished(); }));
        config = std::make_unique<ConfigContext>(*providers, std::make_shared<PlatformFileDialogs>());
        map = std::make_unique<MapContext>(*providers);
        FeatureWindow::registerModule(qml_register_types_TarvoltMesh_Map);
        FeatureWindow::registerModule(qml_register_types_TarvoltMesh_Config);
        screen = std::make_unique<FeatureWindow>(QSize(1280, 1000));
        screen->attach(map.get());
        screen->attach(config.get());
        RadioSession& session = providers->radioProvider();
        (void)session.connectTo(Endpoint(EndpointKind::tcp, server.address(), QStringLiteral("fake")).toTarget());
        RadioConfig& config = providers->radioConfigProvider();
        ASSERT_TRUE(waitFor([&] {
            return session.state() == RadioState::ready && config.config(QStringLiteral("lora"))->config() &&
                   config.ownNode()->present();
        }));
    }

    void TearDown() override {
        screen.reset();
        config.reset();
        map.reset();
        container.reset();
        tiles.reset();
    }

    QQuickWindow& window() { return screen->window(); }
    RecordingNavigation& navigation() { return screen->navigation(); }

    // Shows the settings page of the address in place of the pages open, as going there from
    // another settings page does, and waits for it; the page's object, or null.
    QQuickItem* open(const QString& address, const char* objectName) {
        while (screen->close()) {
        }
        const SettingsPageEntry* entry = settingspages::byRoute(address.mid(QStringLiteral("/settings/").size()));
        EXPECT_NE(entry, nullptr) << address.toStdString();
        if (!entry) return nullptr;
        QQuickItem* page = screen->openAt(address, QStringLiteral("TarvoltMesh.Config"), entry->screen);
        EXPECT_NE(page, nullptr) << address.toStdString() << ": " << screen->errors().toStdString();
        if (!page) return nullptr;
        waitFor([&] {
            return page->objectName() == QLatin1String(objectName) && page->isVisible() &&
                   !page->property("busy").toBool();
        });
        return page->objectName() == QLatin1String(objectName) ? page : nullptr;
    }

    // The picker the position page asks for with a push, opened over it as the router does.
    QQuickItem* openPicker() {
        EXPECT_TRUE(waitFor([&] { return !navigation().requests().isEmpty(); }, 10)) << "nothing was asked for";
        EXPECT_EQ(navigation().addresses(RecordingNavigation::Step::push),
                  QStringList{QStringLiteral("/settings/position/fixed")});
        EXPECT_EQ(navigation().requests().size(), 1);
        navigation().clear();
        QQuickItem* picker =
            screen->openAt(QStringLiteral("/settings/position/fixed"), QStringLiteral("TarvoltMesh.Config"),
                           QStringLiteral("FixedPositionPicker"));
        EXPECT_NE(picker, nullptr) << screen->errors().toStdString();
        return picker;
    }

    // The picker asked to go back; closed as the router closes it, the position page shows again.
    void pickerAskedBack(QQuickItem* page) {
        ASSERT_TRUE(waitFor([&] { return navigation().backs() == 1; }, 10)) << "the picker did not ask to go back";
        EXPECT_EQ(navigation().requests().size(), 1);
        navigation().clear();
        ASSERT_TRUE(screen->close());
        navigation().setLocation(QStringLiteral("/settings/position"));
        ASSERT_EQ(screen->page(), page);
    }

    void click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(clickAtRest(window(), item)) << item->objectName().toStdString() << " never came to rest";
    }

    // Clicks into the input and replaces its text as a user would.
    void type(QQuickItem* input, const QString& text) {
        click(input);
        ASSERT_TRUE(waitFor([&] { return window().activeFocusItem() != nullptr; }));
        QTest::keyClick(&window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&window(), Qt::Key_Backspace);
        for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, &window(), Qt::Key_unknown, c, {});
    }

    // Presses "Сохранить" and answers the question with its confirming button.
    void saveAndConfirm(QQuickItem* page) {
        QQuickItem* button = findItem(page, QStringLiteral("saveButton"));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(waitFor([&] { return button->isVisible() && button->isEnabled(); }));
        click(button);
        answer();
    }

    // Answers the question that is open with its confirming button.
    void answer() {
        QQuickItem* confirm = nullptr;
        ASSERT_TRUE(waitFor([&] {
            const QList<QQuickItem*> items = shown(window().contentItem(), QStringLiteral("confirmButton"));
            confirm = items.size() == 1 ? items.first() : nullptr;
            return confirm != nullptr;
        })) << "no question, or more than one";
        click(confirm);
    }

    // Opens the position page, turns the fixed position on and opens "Установить вручную": the
    // page, and the picker's latitude field.
    void openFixedPositionPicker(QQuickItem*& page, QQuickItem*& lat) {
        page = open(QStringLiteral("/settings/position"), "configSectionPage");
        ASSERT_NE(page, nullptr);
        auto* controller = page->findChild<ConfigSectionController*>(QStringLiteral("sectionController"));
        ASSERT_TRUE(waitFor([&] { return controller->state() == ConfigSectionController::Editing; }));
        if (!controller->showFixedPosition()) controller->settingsForm()->set(QStringLiteral("gpsMode"), 2);
        QQuickItem* toggle = nullptr;
        ASSERT_TRUE(waitFor([&] {
            toggle = findItem(page, QStringLiteral("fixedPositionSwitch"));
            return toggle && toggle->isVisible();
        }));
        click(toggle);
        QQuickItem* manual = nullptr;
        // The button is shown with the switch but takes clicks only once the radio can take commands.
        ASSERT_TRUE(waitFor([&] {
            manual = findItem(page, QStringLiteral("fixedManual"));
            return manual && manual->isVisible() && manual->isEnabled();
        }));
        navigation().clear();
        click(manual);
        ASSERT_NE(openPicker(), nullptr);
        ASSERT_TRUE(waitFor([&] {
            // The picker of the page on screen: pages left behind keep theirs, hidden.
            lat = shown(window().contentItem(), QStringLiteral("latitudeField")).value(0);
            return lat != nullptr;
        }));
    }

    durazodaze::Config radioConfig(durazodaze::AdminMessage_ConfigType type) const { return radio.configs[int(type)]; }

    std::optional<QByteArray> stored(const QString& key) {
        const std::optional<ConfigBlob> row = await(providers->databaseProvider().configBlobs().get(key));
        return row ? std::optional<QByteArray>(row->data) : std::nullopt;
    }

    FakeRadio radio{4, 0x0C0FFEE0};
    FakeRadioServer server{radio};
    std::unique_ptr<ProviderContainer> container;
    ProviderContainer* providers = nullptr;
    std::unique_ptr<MapContext> map;
    std::unique_ptr<ConfigContext> config;
    std::unique_ptr<FeatureWindow> screen;
    std::unique_ptr<LocalTiles> tiles;
};

}  // namespace

TEST_F(ConfigScreens, LoraHopLimitIsSavedAfterTheAcknowledgementAndARefusalKeepsTheEdit) {
    QQuickItem* page = open(QStringLiteral("/settings/lora"), "configSectionPage");
    ASSERT_NE(page, nullptr);
    auto* controller = page->findChild<ConfigSectionController*>(QStringLiteral("sectionController"));
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(waitFor([&] { return controller->state() == ConfigSectionController::Editing; }, 30))
        << int(controller->state()) << " " << controller->message().toStdString() << " "
        << controller->address().toStdString() << " " << controller->title().toStdString();
    const int before = int(radioConfig(durazodaze::AdminMessage_ConfigType_LORA_CONFIG).lora().hop_limit());
    const int wanted = before + 1;

    // The hop limit's drop-down: opened, one entry down, Enter.
    QQuickItem* hops = findItem(page, QStringLiteral("choice_hopLimit"));
    ASSERT_NE(hops, nullptr);
    auto* hopsPopup = hops->property("popup").value<QObject*>();
    ASSERT_NE(hopsPopup, nullptr);
    const auto pickNext = [&] {
        click(hops);
        ASSERT_TRUE(waitFor([&] { return hopsPopup->property("opened").toBool(); }));
        QTest::keyClick(&window(), Qt::Key_Down);
        QTest::keyClick(&window(), Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return !hopsPopup->property("visible").toBool(); }));
    };
    pickNext();
    ASSERT_TRUE(waitFor([&] { return controller->settingsForm()->dirty(); }));
    const int toastsBefore = screen->kit().toasts().rowCount();

    // The node database takes the section once the radio acknowledged it (the order itself is
    // pinned by the configuration model's tests against the same fake radio).
    saveAndConfirm(page);
    ASSERT_TRUE(waitFor([&] {
        return int(radioConfig(durazodaze::AdminMessage_ConfigType_LORA_CONFIG).lora().hop_limit()) == wanted;
    }));
    ASSERT_TRUE(waitFor([&] {
        return fromBuffer<durazodaze::Config>(stored(QStringLiteral("config.lora")).value()).lora().hop_limit() ==
               quint32(wanted);
    }));
    QQuickItem* button = findItem(page, QStringLiteral("saveButton"));
    ASSERT_TRUE(waitFor([&] { return !button->isVisible(); }));
    EXPECT_EQ(screen->kit().toasts().rowCount(), toastsBefore);

    // A refusal: the text in the save bar, the edit kept.
    radio.queueResult = 3;
    pickNext();
    saveAndConfirm(page);
    QQuickItem* error = findItem(page, QStringLiteral("submitError"));
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(waitFor(
        [&] { return error->property("text").toString() == QStringLiteral("Нода не подтвердила сохранение"); }));
    EXPECT_EQ(controller->settingsForm()->value(QStringLiteral("hopLimit")), FieldValue(wanted + 1));
    EXPECT_TRUE(findItem(page, QStringLiteral("saveButton"))->isVisible());
    radio.queueResult = 0;
}

TEST_F(ConfigScreens, MqttAndUserPagesSaveWhatWasTyped) {
    QQuickItem* page = open(QStringLiteral("/settings/mqtt"), "configSectionPage");
    ASSERT_NE(page, nullptr);
    auto* controller = page->findChild<ConfigSectionController*>(QStringLiteral("sectionController"));
    ASSERT_TRUE(waitFor([&] { return controller->state() == ConfigSectionController::Editing; }));
    QQuickItem* address = findItem(page, QStringLiteral("text_address"));
    ASSERT_NE(address, nullptr);
    type(address, QStringLiteral("broker.example.org"));
    saveAndConfirm(page);
    ASSERT_TRUE(waitFor([&] {
        return radio.moduleConfigs[int(durazodaze::AdminMessage_ModuleConfigType_MQTT_CONFIG)].mqtt().address() ==
               "broker.example.org";
    }));

    QQuickItem* user = open(QStringLiteral("/settings/user"), "userConfigPage");
    ASSERT_NE(user, nullptr);
    QQuickItem* longName = nullptr;
    ASSERT_TRUE(waitFor([&] { return (longName = findItem(user, QStringLiteral("text_longName"))) != nullptr; }));
    type(longName, QStringLiteral("Base camp"));
    saveAndConfirm(user);
    ASSERT_TRUE(waitFor([&] { return radio.ownUser().long_name() == "Base camp"; }));
    ASSERT_TRUE(
        waitFor([&] { return providers->radioConfigProvider().ownNode()->longName() == QStringLiteral("Base camp"); }));
}

// A pin's GPIO number applies with every key, before the input loses focus: the save button shows
// while the user is still in the field. A number beyond the list's bounds shows held at once.
TEST_F(ConfigScreens, APinNumberAppliesWhileItIsTyped) {
    QQuickItem* page = open(QStringLiteral("/settings/remote-hardware"), "configSectionPage");
    ASSERT_NE(page, nullptr);
    auto* controller = page->findChild<ConfigSectionController*>(QStringLiteral("sectionController"));
    ASSERT_TRUE(waitFor([&] { return controller->state() == ConfigSectionController::Editing; }));
    SettingsForm* form = controller->settingsForm();
    const auto gpio = [&] { return form->value(QStringLiteral("availablePins")).toPins().pins.value(0).gpio; };
    click(findItem(page, QStringLiteral("addPin_availablePins")));
    QQuickItem* input = nullptr;
    ASSERT_TRUE(waitFor([&] { return (input = findItem(page, QStringLiteral("pinGpio0"))) != nullptr; }));
    type(input, QStringLiteral("12"));
    EXPECT_TRUE(input->hasActiveFocus());
    EXPECT_EQ(gpio(), 12);
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("12"));

    type(input, QStringLiteral("300"));
    EXPECT_EQ(gpio(), 255);
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("255"));
    // Text that is no number is ignored and stays as typed.
    type(input, QStringLiteral("пять"));
    EXPECT_EQ(gpio(), 255);
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("пять"));
}

// The fixed position's switch row reads like every other switch row of the page: its subtitle is
// set in the help text's size.
TEST_F(ConfigScreens, TheFixedPositionSubtitleIsSetAsTheOtherSwitchRowsHelp) {
    QQuickItem* page = open(QStringLiteral("/settings/position"), "configSectionPage");
    ASSERT_NE(page, nullptr);
    auto* controller = page->findChild<ConfigSectionController*>(QStringLiteral("sectionController"));
    ASSERT_TRUE(waitFor([&] { return controller->state() == ConfigSectionController::Editing; }));
    if (!controller->showFixedPosition()) controller->settingsForm()->set(QStringLiteral("gpsMode"), 2);
    QQuickItem* subtitle = nullptr;
    QQuickItem* help = nullptr;
    ASSERT_TRUE(waitFor([&] {
        subtitle = shown(page, QStringLiteral("fixedPositionSubtitle")).value(0);
        help = nullptr;
        QList<QQuickItem*> items{page};
        for (int i = 0; i < items.size() && !help; ++i) {
            items.append(items.at(i)->childItems());
            if (items.at(i)->objectName().startsWith(QStringLiteral("help_")) && items.at(i)->isVisible())
                help = items.at(i);
        }
        return subtitle && help;
    }));
    EXPECT_EQ(subtitle->property("font").value<QFont>().pixelSize(), help->property("font").value<QFont>().pixelSize());
    EXPECT_EQ(subtitle->property("color").value<QColor>(), help->property("color").value<QColor>());
}

TEST_F(ConfigScreens, AFixedPositionIsSetByHandAndRemovedAfterTheQuestion) {
    QQuickItem* page = nullptr;
    QQuickItem* lat = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFixedPositionPicker(page, lat));
    type(lat, QStringLiteral("59,5"));
    QQuickItem* lon = shown(window().contentItem(), QStringLiteral("longitudeField")).value(0);
    type(lon, QStringLiteral("30,3"));
    ASSERT_EQ(lat->property("text").toString(), QStringLiteral("59,5"));
    ASSERT_EQ(lon->property("text").toString(), QStringLiteral("30,3"));
    click(shown(window().contentItem(), QStringLiteral("pickerSave")).value(0));
    // Saved, the picker asks to go back to the position page.
    ASSERT_NO_FATAL_FAILURE(pickerAskedBack(page));
    // The radio keeps the position as its own node's; the node database marks the section fixed
    // once the radio acknowledged it.
    ASSERT_TRUE(waitFor([&] { return radio.nodes.first().position().latitude_i() == 595000000; })) << toastTexts();
    EXPECT_EQ(radio.nodes.first().position().longitude_i(), 303000000);
    ASSERT_TRUE(waitFor([&] {
        return fromBuffer<durazodaze::Config>(stored(QStringLiteral("config.position")).value_or(QByteArray()))
            .position()
            .fixed_position();
    }));
    bool sent = false;
    for (const durazodaze::MeshPacket& packet : radio.meshPackets()) {
        if (packet.decoded().portnum() != durazodaze::ADMIN_APP) continue;
        const auto admin = fromBuffer<durazodaze::AdminMessage>(QByteArray::fromStdString(packet.decoded().payload()));
        if (admin.has_set_fixed_position()) {
            sent = true;
            EXPECT_EQ(admin.set_fixed_position().latitude_i(), 595000000);
            EXPECT_EQ(admin.set_fixed_position().longitude_i(), 303000000);
        }
    }
    EXPECT_TRUE(sent);

    // Off: the question, then the removal.
    // The tile is made anew when the stored section changes: found again.
    QQuickItem* toggle = nullptr;
    ASSERT_TRUE(waitFor([&] {
        const QList<QQuickItem*> switches = shown(page, QStringLiteral("fixedPositionSwitch"));
        toggle = switches.size() == 1 ? switches.first() : nullptr;
        return toggle && toggle->property("checked").toBool();
    }));
    click(toggle);
    answer();
    ASSERT_TRUE(waitFor([&] { return !radio.nodes.first().has_position(); })) << toastTexts();
    ASSERT_TRUE(waitFor([&] {
        return !fromBuffer<durazodaze::Config>(stored(QStringLiteral("config.position")).value_or(QByteArray()))
                    .position()
                    .fixed_position();
    }));
}

// The picker is a page of the router over the position page: its map is drawn in the stored map
// style with the style's credit line, its zoom buttons step from the zoom the map has, and the
// back arrow and Esc go back to the position page with nothing sent.
TEST_F(ConfigScreens, ThePickerIsAPageInTheStoredMapStyle) {
    await(providers->appDatabaseProvider().setSetting(QStringLiteral("map.style"), QStringLiteral("topo")));
    const auto fixedSent = [&] {
        for (const durazodaze::MeshPacket& packet : radio.meshPackets()) {
            if (packet.decoded().portnum() != durazodaze::ADMIN_APP) continue;
            if (fromBuffer<durazodaze::AdminMessage>(QByteArray::fromStdString(packet.decoded().payload()))
                    .has_set_fixed_position())
                return true;
        }
        return false;
    };
    QQuickItem* page = nullptr;
    QQuickItem* lat = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFixedPositionPicker(page, lat));
    QQuickItem* picker = screen->page();
    ASSERT_NE(picker, nullptr);
    QQuickItem* map = shown(picker, QStringLiteral("pickerMap")).value(0);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->property("mapStyle").toString(), QStringLiteral("topo"));
    QQuickItem* credit = shown(picker, QStringLiteral("attributionText")).value(0);
    ASSERT_NE(credit, nullptr) << "no credit line under the map";
    EXPECT_FALSE(map->property("attribution").toString().isEmpty());
    EXPECT_TRUE(credit->property("text").toString().contains(map->property("attribution").toString()));

    map->setProperty("zoom", 9.4);
    ASSERT_TRUE(waitFor([&] { return std::abs(map->property("zoom").toDouble() - 9.4) < 1e-9; }));
    click(shown(picker, QStringLiteral("zoomIn")).value(0));
    EXPECT_TRUE(waitFor([&] { return std::abs(map->property("zoom").toDouble() - 10.4) < 1e-6; }))
        << map->property("zoom").toDouble();
    click(shown(picker, QStringLiteral("zoomOut")).value(0));
    click(shown(picker, QStringLiteral("zoomOut")).value(0));
    EXPECT_TRUE(waitFor([&] { return std::abs(map->property("zoom").toDouble() - 8.4) < 1e-6; }))
        << map->property("zoom").toDouble();

    QTest::keyClick(&window(), Qt::Key_Escape);
    ASSERT_NO_FATAL_FAILURE(pickerAskedBack(page));
    ASSERT_TRUE(waitFor([&] { return screen->page() == page && page->isVisible(); }));

    // The switch stays on with nothing chosen: "Установить вручную" opens the picker again.
    click(findItem(page, QStringLiteral("fixedManual")));
    picker = openPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitFor([&] { return !shown(picker, QStringLiteral("backButton")).isEmpty(); }));
    click(shown(picker, QStringLiteral("backButton")).value(0));
    ASSERT_NO_FATAL_FAILURE(pickerAskedBack(page));
    // The frames after going back: a position it sent would have gone out by then.
    ASSERT_TRUE(waitForFrames(window()));
    EXPECT_FALSE(fixedSent()) << "going back sent a position";
}

// The picker in a wide, a narrow and a small window: the map keeps room, and the three fields
// stand wholly inside the window, apart, in one row, the two coordinates sharing the width
// beside the altitude's 96 pixels, each coordinate showing all its digits.
TEST_F(ConfigScreens, ThePickersFieldsShowWholeOnWideAndNarrowWindows) {
    QQuickItem* page = nullptr;
    QQuickItem* lat = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFixedPositionPicker(page, lat));
    QQuickItem* root = window().contentItem();
    ASSERT_FALSE(lat->property("text").toString().isEmpty());

    const QSize sizes[] = {QSize(1280, 720), QSize(420, 860), QSize(360, 640)};
    for (const QSize size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window().resize(size);
        QList<QQuickItem*> fields;
        QQuickItem* map = nullptr;
        const QRectF window(QPointF(0, 0), QSizeF(size));
        const auto sceneRect = [](QQuickItem* item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        // Laid out for the new size once the picker spans the window and its fields are inside it.
        ASSERT_TRUE(waitFor([&] {
            fields.clear();
            for (const char* name : {"latitudeField", "longitudeField", "altitudeField"})
                fields << shown(root, QString::fromLatin1(name)).value(0);
            map = shown(root, QStringLiteral("pickerMap")).value(0);
            // The map spans the page (beside the navigation rail in wide windows).
            QQuickItem* picker = screen->page();
            if (fields.contains(nullptr) || !map || !picker || map->width() != picker->width() ||
                picker->width() < size.width() - 120)
                return false;
            for (QQuickItem* field : fields)
                if (!window.contains(sceneRect(field))) return false;
            return true;
        })) << "the fields never stood inside the window";
        // Half the page at least (the page lies above the bottom bar in narrow windows).
        EXPECT_GE(map->height(), screen->page()->height() / 2);
        for (int a = 0; a < fields.size(); ++a)
            for (int b = a + 1; b < fields.size(); ++b)
                EXPECT_FALSE(sceneRect(fields[a]).intersects(sceneRect(fields[b])))
                    << fields[a]->objectName().toStdString() << " overlaps " << fields[b]->objectName().toStdString();
        // One row: latitude, longitude, altitude from left to right on one line.
        const QRectF latRect = sceneRect(fields[0]);
        const QRectF lonRect = sceneRect(fields[1]);
        const QRectF altRect = sceneRect(fields[2]);
        EXPECT_DOUBLE_EQ(lonRect.top(), latRect.top()) << "the longitude is not beside the latitude";
        EXPECT_DOUBLE_EQ(altRect.top(), latRect.top()) << "the altitude is not in the coordinates' row";
        EXPECT_LT(latRect.right(), lonRect.left());
        EXPECT_LT(lonRect.right(), altRect.left());
        EXPECT_DOUBLE_EQ(altRect.width(), 96);
        EXPECT_NEAR(latRect.width(), lonRect.width(), 1) << "the coordinates do not share the width";
        for (QQuickItem* field : fields.mid(0, 2)) {
            const double room =
                field->width() - field->property("leftPadding").toDouble() - field->property("rightPadding").toDouble();
            EXPECT_LE(field->property("contentWidth").toDouble(), room)
                << field->objectName().toStdString() << " cuts \"" << field->property("text").toString().toStdString()
                << "\"";
        }
    }
}

// Controls disabled by their condition (the security page's signing policy and managed mode; every
// field of the range test while the primary channel is public) take the kit's one disabled look:
// their titles, labels, values and help lines are drawn in the theme's disabled colour with nothing
// dimming them further, readable at 3:1 on the card and on the page in every theme, so the whole
// row reads as out of use. The help of an enabled field keeps the colour of helper text.
TEST_F(ConfigScreens, DisabledControlsHaveOneReadableLookFromTitleToHelp) {
    Theme& theme = screen->kit().theme();
    const auto shownOpacity = [](QQuickItem* item) {
        qreal opacity = 1;
        for (; item; item = item->parentItem()) opacity *= item->opacity();
        return opacity;
    };
    struct Page {
        const char* address;
        QStringList disabledTexts;  // titles, labels and values that must show disabled
        QStringList disabledHelps;  // the keys of the fields whose help must show disabled
    };
    const Page pages[] = {
        {"/settings/security", {QStringLiteral("Уровень защиты")}, {QStringLiteral("isManaged")}},
        {"/settings/range-test",
         {QStringLiteral("Проверка дальности включена"), QStringLiteral("Sender Interval"), QStringLiteral("Не задан"),
          QStringLiteral("Сохранить")},
         {QStringLiteral("enabled"), QStringLiteral("sender"), QStringLiteral("save")}},
    };
    for (AppTheme choice : {AppTheme::light, AppTheme::dark, AppTheme::black}) {
        theme.setChoice(choice);
        for (const Page& shown : pages) {
            SCOPED_TRACE(std::string(shown.address) + " " + appThemeName(choice).toStdString());
            QQuickItem* page = open(QString::fromLatin1(shown.address), "configSectionPage");
            ASSERT_NE(page, nullptr);
            auto* controller = page->findChild<ConfigSectionController*>(QStringLiteral("sectionController"));
            ASSERT_TRUE(waitFor([&] { return controller->state() == ConfigSectionController::Editing; }));
            ASSERT_TRUE(waitForFrames(window()));
            // Every shown text of a disabled field, by its text; every shown help line, by its key.
            QMap<QString, QQuickItem*> disabled;
            QMap<QString, QQuickItem*> helps;
            const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                if (!item->isVisible() || item->opacity() == 0) return;
                const QString name = item->objectName();
                if (name.startsWith(QLatin1String("help_"))) helps.insert(name.mid(5), item);
                if (item->inherits("QQuickText") && !item->isEnabled() && !name.startsWith(QLatin1String("help_")) &&
                    item->property("text") != QString())
                    disabled.insert(item->property("text").toString(), item);
                for (QQuickItem* child : item->childItems()) walk(child);
            };
            walk(page);
            const auto greyed = [&](QQuickItem* item, const std::string& what) {
                const QColor color = item->property("color").value<QColor>();
                EXPECT_EQ(color, theme.disabledContent()) << what << " has a look of its own";
                EXPECT_GE(shownOpacity(item), 0.99) << what << " is dimmed further";
                QColor drawn = color;
                drawn.setAlphaF(float(color.alphaF() * shownOpacity(item)));
                for (const QColor& under : {theme.surfaceContainerLow(), theme.background()})
                    EXPECT_GE(kit::contrastRatio(drawn, under), kit::largeContrast)
                        << what << " on " << under.name().toStdString();
            };
            for (const QString& text : shown.disabledTexts) {
                QQuickItem* item = disabled.value(text);
                ASSERT_NE(item, nullptr) << text.toStdString() << " is not shown disabled";
                greyed(item, text.toStdString());
            }
            for (const QString& key : shown.disabledHelps) {
                ASSERT_TRUE(helps.contains(key)) << "no help shown for " << key.toStdString();
                EXPECT_FALSE(helps.value(key)->isEnabled()) << key.toStdString() << " is not disabled";
            }
            for (auto it = helps.cbegin(); it != helps.cend(); ++it) {
                if (!it.value()->isEnabled())
                    greyed(it.value(), "the help of " + it.key().toStdString());
                else
                    EXPECT_EQ(it.value()->property("color").value<QColor>(), theme.onSurfaceVariant())
                        << "the help of the enabled field " << it.key().toStdString();
            }
        }
    }
    theme.setChoice(AppTheme::light);
}

// A disabled row of every kind of form field greys its help line with its title and control, the
// text field's help under its box included; the same row enabled keeps its help in the colour of
// helper text.
TEST_F(ConfigScreens, EveryKindOfDisabledFormRowGreysItsHelp) {
    const auto off = [](const ValuesMap&) -> std::optional<bool> { return false; };
    const auto field = [&](const char* kind, bool enabled) {
        return FieldBase{.key = QString::fromLatin1(kind) + (enabled ? QStringLiteral("On") : QStringLiteral("Off")),
                         .label = QStringLiteral("Поле"),
                         .help = QStringLiteral("Пояснение к полю"),
                         .group = QStringLiteral("Поля"),
                         .enabledWhen = enabled ? FieldBase::Predicate() : off};
    };
    FieldShapes shapes;
    ValuesMap values;
    for (const bool enabled : {true, false}) {
        shapes << BoolFieldShape::make(field("switch", enabled));
        shapes << IntFieldShape::make(field("number", enabled), 0, 10);
        shapes << ChoiceFieldShape::make(field("choice", enabled), {.options = {{QStringLiteral("Один"), 1}}});
        shapes << TextFieldShape::make(field("text", enabled), 16);
        const QString on = enabled ? QStringLiteral("On") : QStringLiteral("Off");
        values.insert(QStringLiteral("switch") + on, false);
        values.insert(QStringLiteral("number") + on, 3);
        values.insert(QStringLiteral("choice") + on, 1);
        values.insert(QStringLiteral("text") + on, QStringLiteral("абв"));
    }
    SettingsForm form(shapes, values);
    SettingsFormModel model(form);
    QQuickItem* view = screen->open(QStringLiteral("TarvoltMesh.Config"), QStringLiteral("SettingsFormView"),
                                    {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}});
    ASSERT_NE(view, nullptr) << screen->errors().toStdString();
    // The help line of a field: under the row's title, or under a text field's box.
    const auto helpOf = [&](const QString& key) -> QQuickItem* {
        if (QQuickItem* help = shown(view, QStringLiteral("help_") + key).value(0)) return help;
        QQuickItem* input = shown(view, QStringLiteral("text_") + key).value(0);
        return input ? shown(input, QStringLiteral("fieldHelper")).value(0) : nullptr;
    };
    Theme& theme = screen->kit().theme();
    for (const char* kind : {"switch", "number", "choice", "text"}) {
        SCOPED_TRACE(kind);
        QQuickItem* on = nullptr;
        QQuickItem* off = nullptr;
        ASSERT_TRUE(waitFor([&] {
            on = helpOf(QString::fromLatin1(kind) + QStringLiteral("On"));
            off = helpOf(QString::fromLatin1(kind) + QStringLiteral("Off"));
            return on && off;
        })) << "the help is not shown";
        EXPECT_EQ(off->property("text").toString(), QStringLiteral("Пояснение к полю"));
        EXPECT_EQ(on->property("color").value<QColor>(), theme.onSurfaceVariant());
        EXPECT_EQ(off->property("color").value<QColor>(), theme.disabledContent())
            << "a disabled row's help is not greyed";
    }
}

// The note under the public key stands in small type in the outline colour, made readable on its
// card: 4.5:1 at least in every theme.
TEST_F(ConfigScreens, ThePublicKeyNoteIsOutlineColouredAndReadableOnItsCard) {
    Theme& theme = screen->kit().theme();
    for (AppTheme choice : {AppTheme::light, AppTheme::dark, AppTheme::black}) {
        SCOPED_TRACE(appThemeName(choice).toStdString());
        theme.setChoice(choice);
        QQuickItem* page = open(QStringLiteral("/settings/security"), "configSectionPage");
        ASSERT_NE(page, nullptr);
        QQuickItem* note = nullptr;
        ASSERT_TRUE(waitFor([&] { return (note = shown(page, QStringLiteral("publicKeyNote")).value(0)) != nullptr; }));
        ASSERT_TRUE(waitForFrames(window()));
        const QColor card = theme.surfaceContainerLow();
        const QColor color = note->property("color").value<QColor>();
        EXPECT_EQ(note->property("font").value<QFont>().pixelSize(), theme.bodySmall());
        // As the item holds it, to 8 bits a channel.
        const QColor expected = kit::readableOn(theme.outline(), card, kit::textContrast);
        EXPECT_EQ(color.rgba(), expected.rgba())
            << color.name().toStdString() << " is not the outline made readable on the card, "
            << expected.name().toStdString();
        EXPECT_GE(kit::contrastRatio(color, card), kit::textContrast) << color.name().toStdString();
    }
    theme.setChoice(AppTheme::light);
}

// In a narrow window the key tile "Создать заново закрытый ключ" shows its whole explanation,
// both sentences, however many lines that takes.
TEST_F(ConfigScreens, TheRegenerateKeyTileShowsItsWholeExplanationInANarrowWindow) {
    window().resize(420, 860);
    QQuickItem* page = open(QStringLiteral("/settings/security"), "configSectionPage");
    ASSERT_NE(page, nullptr);
    QQuickItem* subtitle = nullptr;
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* tile = shown(page, QStringLiteral("regenerateKey")).value(0);
        subtitle = tile ? shown(tile, QStringLiteral("tileSubtitle")).value(0) : nullptr;
        return page->width() == 420 && subtitle && subtitle->width() > 0;
    }));
    ASSERT_TRUE(waitForFrames(window()));
    EXPECT_LT(subtitle->width(), 400);
    EXPECT_EQ(subtitle->property("text").toString(),
              QStringLiteral("Создать новый закрытый ключ для замены текущего. Открытый ключ будет автоматически "
                             "создан из вашего закрытого ключа."));
    EXPECT_GT(subtitle->property("lineCount").toInt(), 2) << "the explanation fits two lines: nothing to check";
    EXPECT_FALSE(subtitle->property("truncated").toBool()) << "the explanation is cut";
    EXPECT_LE(subtitle->property("contentHeight").toDouble(), subtitle->height() + 1);
}

// In a settings card every control ends on one right edge: switches (the form's and the fixed
// position's), number fields with their units, drop-downs and text fields.
TEST_F(ConfigScreens, EveryControlOfACardEndsOnOneRightEdge) {
    for (const char* address : {"/settings/position", "/settings/lora", "/settings/mqtt"}) {
        QQuickItem* page = open(QString::fromLatin1(address), "configSectionPage");
        ASSERT_NE(page, nullptr) << address;
        auto* controller = page->findChild<ConfigSectionController*>(QStringLiteral("sectionController"));
        ASSERT_TRUE(waitFor([&] { return controller->state() == ConfigSectionController::Editing; })) << address;
        if (QLatin1String(address) == QLatin1String("/settings/position") && !controller->showFixedPosition())
            controller->settingsForm()->set(QStringLiteral("gpsMode"), 2);
        ASSERT_TRUE(waitForFrames(window()));

        // Each shown control's right edge in the window, by its name.
        QMap<QString, double> edges;
        const std::function<void(QQuickItem*, bool)> walk = [&](QQuickItem* item, bool parentsShown) {
            const bool itemShown = parentsShown && item->isVisible() && item->width() > 0;
            if (!itemShown) return;
            const QString name = item->objectName();
            QQuickItem* measured = nullptr;
            if (name.startsWith(QLatin1String("switch_")) || name == QLatin1String("fixedPositionSwitch"))
                measured = findItem(item, QStringLiteral("switchTrack"));
            else if (name.startsWith(QLatin1String("number_")) || name.startsWith(QLatin1String("choice_")) ||
                     name.startsWith(QLatin1String("text_")))
                measured = item;
            if (measured) edges.insert(name, measured->mapToScene(QPointF(measured->width(), 0)).x());
            for (QQuickItem* child : item->childItems()) walk(child, true);
        };
        walk(page, true);
        ASSERT_GE(edges.size(), 4) << address;
        if (QLatin1String(address) == QLatin1String("/settings/position")) {
            EXPECT_TRUE(edges.contains(QStringLiteral("fixedPositionSwitch")));
        }
        // A number with its unit (МГц).
        if (QLatin1String(address) == QLatin1String("/settings/lora")) {
            EXPECT_TRUE(edges.contains(QStringLiteral("number_overrideFrequency")));
        }
        const double edge = edges.first();
        for (auto it = edges.cbegin(); it != edges.cend(); ++it)
            EXPECT_NEAR(it.value(), edge, 0.5) << address << ": " << it.key().toStdString() << " ends elsewhere";
    }
}
