// The channel, backup and administration pages under X with the kit and nothing above it, against
// the fake radio over TCP, driven by clicks and typing: a new channel with a generated 256-bit key
// reaches the radio; its link, copied from the share page, is imported into a second radio in add
// mode; the configuration exported to a file brings a changed hop limit back; a reboot reaches the
// radio after its question. Where a page asks to go is read from the recorded navigation.
#include "app/provider_container.h"
#include "config/channel_link.h"
#include "config/settings_pages.h"
#include "config/ui/config_context.h"
#include "config/ui/file_dialogs.h"
#include "core/radio/radio_session.h"
#include "core/transport/endpoint.h"
#include "core/transport/radio_target.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "kit/toasts.h"
#include "store/app_database.h"
#include "support/feature_window.h"
#include "support/memory_secret_store.h"
#include "support/program_run.h"
#include "support/quick_items.h"
#include "support/test_home.h"

#include "../screen_clicks.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

void qml_register_types_TarvoltMesh_Config();
void qml_register_types_TarvoltMesh_Map();

namespace {

using namespace screens;

// File dialogs that answer with the test's paths.
class ScriptedDialogs : public FileDialogs {
public:
    QString savePath;
    QString openPath;
    QFuture<std::optional<QString>> choosePathToSave(const QString&, const QString& name) override {
        suggested = name;
        return QtFuture::makeReadyFuture(std::optional<QString>(savePath));
    }
    QFuture<std::optional<QString>> choosePathToOpen(const QString&) override {
        return QtFuture::makeReadyFuture(std::optional<QString>(openPath));
    }
    QString suggested;
};

void typeText(QWindow& window, const QString& text) {
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, &window, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void click(QQuickWindow& window, QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(clickAtRest(window, item)) << item->objectName().toStdString() << " never came to rest";
}

// The one shown item of that name on the current page or in an open popup.
QQuickItem* shownItem(QQuickItem* root, const QString& name) {
    const QList<QQuickItem*> items = shown(root->window()->contentItem(), name);
    return items.isEmpty() ? nullptr : items.last();
}

QQuickItem* waitShown(QQuickItem* root, const QString& name) {
    QQuickItem* item = nullptr;
    waitFor([&] {
        item = shownItem(root, name);
        return item && item->isEnabled() && item->width() > 0;
    });
    return item;
}

// Clicks the shown item of that name once it is enabled; false when none showed up.
bool clickShown(QQuickWindow& window, QQuickItem* root, const QString& name) {
    QQuickItem* item = waitShown(root, name);
    return item && clickAtRest(window, item);
}

// The top page's controller of that name, once it is there.
QObject* controllerOf(FeatureWindow& screen, const QString& name) {
    QObject* controller = nullptr;
    waitFor([&] {
        QQuickItem* page = screen.page();
        controller = page ? page->findChild<QObject*>(name) : nullptr;
        return controller != nullptr;
    });
    return controller;
}

// Shows the pages of a settings address as the router stacks them, in place of the pages open:
// the page of "/settings/<route>" and, when given, a page of its own over it.
QQuickItem* showAt(FeatureWindow& screen, const QString& route, const QString& address = {}, const QString& type = {},
                   const QVariantMap& properties = {}) {
    while (screen.close()) {
    }
    const QString module = QStringLiteral("TarvoltMesh.Config");
    const SettingsPageEntry* entry = settingspages::byRoute(route);
    EXPECT_NE(entry, nullptr) << route.toStdString();
    if (!entry) return nullptr;
    QQuickItem* page = screen.openAt(QStringLiteral("/settings/") + route, module, entry->screen);
    EXPECT_NE(page, nullptr) << route.toStdString() << ": " << screen.errors().toStdString();
    if (!page || type.isEmpty()) return page;
    page = screen.openAt(address, module, type, properties);
    EXPECT_NE(page, nullptr) << address.toStdString() << ": " << screen.errors().toStdString();
    return page;
}

// The page asked to go back, once; the router then closes it.
void askedBack(FeatureWindow& screen) {
    ASSERT_TRUE(waitFor([&] { return screen.navigation().backs() > 0; })) << "the page did not ask to go back";
    EXPECT_EQ(screen.navigation().requests().size(), 1);
    EXPECT_EQ(screen.navigation().backs(), 1);
    screen.navigation().clear();
    ASSERT_TRUE(screen.close());
}

int loraPosition(const FakeRadio& radio) {
    for (int i = 0; i < radio.configs.size(); ++i)
        if (radio.configs[i].has_lora()) return i;
    return -1;
}

}  // namespace

TEST(ConfigScreens, ChannelsBackupAndRebootAgainstTheFakeRadio) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "the screens draw on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();

    FakeRadio radio(3);
    FakeRadioServer server(radio);
    ASSERT_TRUE(server.listen());
    programrun::storeAppSettings(AppDatabase::documentsFolder(), {}, server.address(),
                                 QStringLiteral("Фейковое радио"));

    // The program's values, linked to the radio by the automatic connection to the most recent
    // endpoint.
    ProviderContainer::Options options;
    options.secretStore = std::make_shared<MemorySecretStore>();
    ProviderContainer providers(std::move(options));
    const QFuture<void> prepared = providers.prepareNodeDb();
    ASSERT_TRUE(waitFor([&] { return prepared.isFinished(); }));
    providers.startupConnectProvider();
    RadioSession& session = providers.radioProvider();
    ASSERT_TRUE(waitFor([&] { return session.state() == RadioState::ready; }));

    // The screens' context as the shell builds it, with file dialogs the test scripts; it outlives
    // the window's pages.
    auto dialogs = std::make_shared<ScriptedDialogs>();
    ConfigContext context(providers, dialogs);

    FeatureWindow::registerModule(qml_register_types_TarvoltMesh_Map);
    FeatureWindow::registerModule(qml_register_types_TarvoltMesh_Config);
    FeatureWindow screen(QSize(1280, 1000));
    QQuickWindow& window = screen.window();
    QQuickItem* root = window.contentItem();
    RecordingNavigation& navigation = screen.navigation();

    screen.attach(&context);

    // --- A new channel "Север" with a generated 256-bit key. ---
    ASSERT_NE(showAt(screen, QStringLiteral("channels")), nullptr);
    // The add row is clicked once the channel rows above it stand: a row made in the same turn
    // as the click lies over it until the column places it, and takes the click too.
    ASSERT_NE(waitShown(root, QStringLiteral("channelRow0")), nullptr);
    QQuickItem* add = waitShown(root, QStringLiteral("addChannelRow"));
    ASSERT_NE(add, nullptr);
    click(window, add);
    ASSERT_TRUE(waitFor([&] { return !navigation.requests().isEmpty(); })) << "the row asked for nothing";
    EXPECT_EQ(navigation.addresses(RecordingNavigation::Step::replace),
              QStringList{QStringLiteral("/settings/channels/1?new=1")});
    EXPECT_EQ(navigation.requests().size(), 1);
    navigation.clear();
    ASSERT_NE(screen.openAt(QStringLiteral("/settings/channels/1?new=1"), QStringLiteral("TarvoltMesh.Config"),
                            QStringLiteral("ChannelEditPage"),
                            {{QStringLiteral("channelIndex"), 1}, {QStringLiteral("isNew"), true}}),
              nullptr)
        << screen.errors().toStdString();
    QObject* editor = controllerOf(screen, QStringLiteral("channelEditor"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitFor([&] { return !editor->property("loading").toBool(); }));

    QQuickItem* name = waitShown(root, QStringLiteral("text_name"));
    ASSERT_NE(name, nullptr);
    bringIntoView(name);
    name->forceActiveFocus();
    ASSERT_TRUE(waitFor([&] { return name->hasActiveFocus(); }));
    // The name holds 11 bytes: "Северный" is cut to "Север" as it is typed, and the field shows
    // what will be saved.
    typeText(window, QStringLiteral("Северный"));
    EXPECT_TRUE(waitFor([&] { return name->property("text").toString() == QStringLiteral("Север"); }, 10))
        << "the field shows " << name->property("text").toString().toStdString();
    QQuickItem* keySize = waitShown(root, QStringLiteral("choice_keySize"));
    ASSERT_NE(keySize, nullptr);
    // The drop-down by keyboard: one entry down from "128 бит".
    QQuickItem* combo = keySize;
    for (QQuickItem* item : keySize->findChildren<QQuickItem*>())
        if (item->inherits("QQuickComboBox")) combo = item;
    if (keySize->inherits("QQuickComboBox")) combo = keySize;
    bringIntoView(combo);
    combo->forceActiveFocus();
    ASSERT_TRUE(waitFor([&] { return combo->hasActiveFocus(); }, 10));
    QTest::keyClick(&window, Qt::Key_Down);
    ASSERT_TRUE(waitFor([&] { return editor->property("keyButtonVisible").toBool(); }, 10));
    // The key button carries its renew icon.
    QQuickItem* generate = waitShown(root, QStringLiteral("generateKeyButton"));
    ASSERT_NE(generate, nullptr);
    EXPECT_EQ(QQmlProperty(generate, QStringLiteral("icon.name")).read().toString(), QStringLiteral("\ue863"));
    ASSERT_TRUE(clickShown(window, root, QStringLiteral("generateKeyButton")));
    ASSERT_TRUE(clickShown(window, root, QStringLiteral("saveButton")));
    ASSERT_TRUE(clickShown(window, root, QStringLiteral("confirmButton")));
    ASSERT_TRUE(waitFor([&] {
        return radio.channels[1].role() == durazodaze::Channel_Role_SECONDARY &&
               radio.channels[1].settings().name() == "Север";
    })) << "the radio did not get the channel";
    const std::string key = radio.channels[1].settings().psk();
    EXPECT_EQ(key.size(), 32u);
    // Saved, the editor asks to go back to the channels.
    ASSERT_NO_FATAL_FAILURE(askedBack(screen));

    // --- Its link, as an add link, copied from the share page. ---
    ASSERT_NE(showAt(screen, QStringLiteral("channels"), QStringLiteral("/settings/channels/share"),
                     QStringLiteral("ChannelSharePage")),
              nullptr);
    QQuickItem* replace = waitShown(root, QStringLiteral("replaceSwitch"));
    ASSERT_NE(replace, nullptr);
    ASSERT_TRUE(clickShown(window, root, QStringLiteral("includeRow0")));
    click(window, replace);
    QObject* share = controllerOf(screen, QStringLiteral("shareController"));
    ASSERT_NE(share, nullptr);
    ASSERT_TRUE(waitFor([&] { return !share->property("replace").toBool(); }));
    // The copy button carries its copy icon.
    QQuickItem* copy = waitShown(root, QStringLiteral("copyButton"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(QQmlProperty(copy, QStringLiteral("icon.name")).read().toString(), QStringLiteral("\ue14d"));
    ASSERT_TRUE(clickShown(window, root, QStringLiteral("copyButton")));
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::clipboard()->text() == share->property("link").toString(); }));
    const QString link = QGuiApplication::clipboard()->text();
    const ChannelLink parsed = ChannelLink::parse(link);
    EXPECT_TRUE(parsed.add);
    ASSERT_EQ(parsed.channelSet.settings_size(), 1);
    EXPECT_EQ(parsed.channelSet.settings(0).name(), "Север");

    // --- The configuration to a file, a changed hop limit, and the file back. ---
    QTemporaryDir files;
    dialogs->savePath = files.filePath(QStringLiteral("backup.cfg"));
    dialogs->openPath = dialogs->savePath;
    ASSERT_NE(showAt(screen, QStringLiteral("backup")), nullptr);
    ASSERT_TRUE(clickShown(window, root, QStringLiteral("exportRow")));
    ASSERT_TRUE(clickShown(window, root, QStringLiteral("confirmButton")));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(dialogs->savePath); })) << "no file written";
    EXPECT_TRUE(dialogs->suggested.startsWith(QStringLiteral("Durazodaze_"))) << dialogs->suggested.toStdString();

    const int lora = loraPosition(radio);
    ASSERT_GE(lora, 0);
    const quint32 hops = radio.configs[lora].lora().hop_limit();
    radio.configs[lora].mutable_lora()->set_hop_limit(hops == 7 ? 6 : 7);
    ASSERT_TRUE(clickShown(window, root, QStringLiteral("importRow")));
    QObject* backup = controllerOf(screen, QStringLiteral("backupController"));
    ASSERT_NE(backup, nullptr);
    ASSERT_TRUE(waitFor([&] { return backup->property("review").value<QObject*>() != nullptr; }, 60))
        << "no review of the file: " << toastTexts();
    QQuickItem* write = waitShown(root, QStringLiteral("writeButton"));
    ASSERT_NE(write, nullptr) << "the review shows no write button: " << toastTexts() << " "
                              << findAll(window.contentItem(), QStringLiteral("writeButton")).size();
    // "Каналы и LoRa" is ticked: its row is one of the review's chosen rows.
    // (The dialog's rows are items of the window's overlay, not QObject children of the page.)
    bool channelsChosen = false;
    for (int index = 0;; ++index) {
        QQuickItem* row = shownItem(root, QStringLiteral("reviewRow%1").arg(index));
        if (!row) break;
        if (row->property("title").toString() == QStringLiteral("Каналы и LoRa"))
            channelsChosen = row->property("checked").toBool();
    }
    EXPECT_TRUE(channelsChosen);
    click(window, write);
    ASSERT_TRUE(waitFor([&] { return radio.configs[lora].lora().hop_limit() == hops; }))
        << "the hop limit did not come back";

    // --- Reboot after the question. ---
    ASSERT_NE(showAt(screen, QStringLiteral("admin")), nullptr);
    QQuickItem* reboot = waitShown(root, QStringLiteral("rebootRow"));
    ASSERT_NE(reboot, nullptr);
    click(window, reboot);
    QQuickItem* yes = waitShown(root, QStringLiteral("confirmButton"));
    ASSERT_NE(yes, nullptr);
    const auto reboots = [&] {
        int count = 0;
        for (const durazodaze::MeshPacket& packet : radio.meshPackets()) {
            if (!packet.has_decoded() || packet.decoded().portnum() != durazodaze::ADMIN_APP) continue;
            durazodaze::AdminMessage admin;
            if (admin.ParseFromString(packet.decoded().payload()) && admin.has_reboot_seconds()) ++count;
        }
        return count;
    };
    EXPECT_EQ(reboots(), 0) << "nothing is sent before the answer";
    click(window, yes);
    ASSERT_TRUE(waitFor([&] { return reboots() == 1; })) << "the radio got no reboot request";

    // --- Another radio: the copied link imported in add mode. ---
    FakeRadio second(3, 0x0BADCAFE);
    FakeRadioServer secondServer(second);
    ASSERT_TRUE(secondServer.listen());
    QFuture<void> leaving = session.disconnectRadio();
    ASSERT_TRUE(waitFor([&] { return leaving.isFinished(); }));
    session.connectTo(Endpoint(EndpointKind::tcp, secondServer.address()).toTarget());
    ASSERT_TRUE(waitFor([&] {
        return session.state() == RadioState::ready && session.myNodeNum() == std::optional<quint32>(0x0BADCAFE);
    }));
    ASSERT_NE(showAt(screen, QStringLiteral("channels"), QStringLiteral("/settings/channels/import"),
                     QStringLiteral("ChannelImportPage")),
              nullptr);
    navigation.clear();
    QQuickItem* field = waitShown(root, QStringLiteral("linkField"));
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    ASSERT_TRUE(waitFor([&] { return field->hasActiveFocus(); }));
    // The link field shows a long text on up to four lines, then keeps its size and scrolls.
    const auto pasteOver = [&](const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    };
    QObject* importer = controllerOf(screen, QStringLiteral("importController"));
    ASSERT_NE(importer, nullptr);
    pasteOver(QStringLiteral("x"));
    ASSERT_TRUE(waitFor([&] { return !importer->property("error").toString().isEmpty(); }));
    ASSERT_TRUE(waitForFrames(window));
    const double oneLine = field->height();
    pasteOver(QString(2000, QLatin1Char('x')));
    ASSERT_TRUE(waitFor([&] { return field->height() > oneLine; })) << "a long text is cut to one line";
    const double fourLines = field->height();
    const QFontMetricsF metrics(qvariant_cast<QFont>(field->property("font")));
    EXPECT_NEAR(fourLines - oneLine, 3 * metrics.lineSpacing(), metrics.lineSpacing() / 2);
    pasteOver(QString(4000, QLatin1Char('x')));
    ASSERT_TRUE(waitForFrames(window));
    EXPECT_EQ(field->height(), fourLines);
    // A megabyte never enters the field, by the paste key nor by its paste button: the field keeps
    // its text and says at once why.
    QQuickItem* linkEditor = findItem(field, QStringLiteral("fieldEditor"));
    ASSERT_NE(linkEditor, nullptr);
    const QString held = linkEditor->property("text").toString();
    ASSERT_EQ(held.size(), 4000);
    for (const bool button : {false, true}) {
        QGuiApplication::clipboard()->setText(QString(1 << 20, QLatin1Char('x')));
        if (button) {
            ASSERT_TRUE(clickShown(window, root, QStringLiteral("fieldTrailing")));
        } else {
            QTest::keyClick(&window, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(linkEditor->property("text").toString(), held) << (button ? "paste button" : "paste key");
        EXPECT_EQ(importer->property("error").toString(), QStringLiteral("Ссылка слишком длинная"));
        const QQuickItem* error = findItem(field, QStringLiteral("fieldError"));
        ASSERT_NE(error, nullptr);
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->property("text").toString(), QStringLiteral("Ссылка слишком длинная"));
        // The paste button took the focus: back to the text.
        linkEditor->forceActiveFocus();
    }
    pasteOver(link);
    ASSERT_TRUE(waitFor([&] { return importer->property("canSave").toBool(); }))
        << importer->property("error").toString().toStdString()
        << importer->property("planError").toString().toStdString();
    EXPECT_TRUE(importer->property("add").toBool());
    // An add link can only be added: "Заменить каналы" is shown disabled, "Добавить каналы" chosen.
    QQuickItem* modes = waitShown(root, QStringLiteral("modeChoice"));
    ASSERT_NE(modes, nullptr);
    QQuickItem* replaceMode = findItem(modes, QStringLiteral("segment0"));
    QQuickItem* addMode = findItem(modes, QStringLiteral("segment1"));
    ASSERT_TRUE(replaceMode && addMode);
    EXPECT_FALSE(replaceMode->isEnabled()) << "«Заменить каналы» looks enabled for an add link";
    EXPECT_TRUE(addMode->isEnabled());
    EXPECT_TRUE(addMode->property("checked").toBool());
    // The link's channel is listed by its name.
    EXPECT_TRUE(waitFor(
        [&] {
            for (QQuickItem* title : shown(window.contentItem(), QStringLiteral("tileTitle")))
                if (title->property("text").toString() == QStringLiteral("Север")) return true;
            return false;
        },
        10))
        << "the link's channel is not listed by its name";
    ASSERT_TRUE(clickShown(window, root, QStringLiteral("saveButton")));
    ASSERT_TRUE(clickShown(window, root, QStringLiteral("confirmButton")));
    ASSERT_TRUE(waitFor([&] {
        for (const durazodaze::Channel& channel : second.channels)
            if (channel.role() == durazodaze::Channel_Role_SECONDARY && channel.settings().name() == "Север")
                return channel.settings().psk() == key;
        return false;
    })) << "the second radio did not get the channel with its key";
    // Done, the import asks to go back to the channels.
    ASSERT_NO_FATAL_FAILURE(askedBack(screen));
}
