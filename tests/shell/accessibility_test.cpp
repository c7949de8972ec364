// The program through the accessibility tree, as a screen reader meets it: over AT-SPI (the
// accessibility bus of a session bus of the test's own), every button, switch, field and tab of
// the five sections has its role and a name, hidden-text fields included; a message text can be
// read; the tabs and "Подключить" work through their accessibility action. The tree is read by a
// small Python program over pyatspi (tests/support/a11y_probe.py) while the program runs here.
#include <array>

#include "app/provider_container.h"
#include "config/settings_form.h"
#include "config/ui/config_section_controller.h"
#include "core/radio/radio_session.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "shell/app_main.h"
#include "shell/app_router.h"
#include "shell/shell_services.h"
#include "support/app_window.h"
#include "support/private_bus.h"
#include "support/quick_items.h"
#include "support/test_home.h"
#include "support/tree_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>

#include <iostream>
#include <iterator>

namespace {

using namespace screens;

// The child run of this test, on the test's own session bus, carries this variable.
constexpr const char* kOnOwnBus = "TARVOLT_A11Y_OWN_BUS";

// Unnamed items seen on screens that other work owns, each still to be named there. The test
// fails on any other unnamed item, and on an entry here that no longer occurs (take it off then).
struct KnownGap {
    const char* tab;
    const char* role;
    const char* under;  // a part of the item's path of names
    const char* owner;
};
// None known today.
constexpr std::array<KnownGap, 0> kKnownGaps{};
// Message texts of the conversation are not in the tree yet (chat screens).
constexpr bool kMessageTextGap = false;

int knownGap(const QString& tab, const QJsonObject& node) {
    for (int gap = 0; gap < int(std::size(kKnownGaps)); ++gap) {
        const KnownGap& known = kKnownGaps[gap];
        if (tab == QString::fromUtf8(known.tab) && node.value("role").toString() == QLatin1String(known.role) &&
            node.value("path").toString().contains(QString::fromUtf8(known.under)))
            return gap;
    }
    return -1;
}

// Whether the root view's page has finished arriving.
bool pageSettled(QQuickItem* root) {
    QVariant settled;
    QMetaObject::invokeMethod(root, "pageSettled", Q_RETURN_ARG(QVariant, settled));
    return settled.toBool();
}

QString compact(const QJsonValue& value) {
    return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented)
                                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// The child: the program under test with the accessibility bridge on.
void runOnOwnBus() {
    // The accessibility bus comes from the session bus (at-spi-bus-launcher); without it no
    // screen reader reaches the program, and the test fails.
    QDBusInterface launcher(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                            QStringLiteral("org.a11y.Bus"), QDBusConnection::sessionBus());
    const QDBusReply<QString> address = launcher.call(QStringLiteral("GetAddress"));
    ASSERT_TRUE(address.isValid() && !address.value().isEmpty())
        << "the accessibility bus did not start (at-spi2-core): " << address.error().message().toStdString();

    useTemporaryHome();
    FakeRadio radio(4, 0x0A11E55);
    FakeRadioServer server(radio);
    ASSERT_TRUE(server.listen());

    AppWindow app;
    ASSERT_TRUE(app.show(QSize(1280, 900)));
    QQuickItem* root = app.root();
    AppRouter& router = ShellServices::current().router();
    RadioSession& session = ShellServices::current().providers()->radioProvider();
    ASSERT_EQ(router.location(), "/connection");

    TreeProbe probe;
    QString error;
    ASSERT_TRUE(probe.start(QCoreApplication::applicationPid(), error)) << error.toStdString();

    // "Подключить" through its accessibility action connects to the typed address.
    QQuickItem* page = nullptr;
    QQuickItem* field = nullptr;
    ASSERT_TRUE(waitFor([&] {
        page = currentPage(root);
        field = page ? page->findChild<QQuickItem*>(QStringLiteral("tcpField")) : nullptr;
        return field != nullptr;
    }));
    field->setProperty("text", server.address());
    const QJsonObject pressed = probe.ask({{"cmd", "press"}, {"name", "Подключить"}, {"role", "push button"}});
    EXPECT_TRUE(pressed.value("ok").toBool()) << compact(pressed).toStdString();
    ASSERT_TRUE(waitFor([&] { return session.state() == RadioState::ready; }, 60))
        << "pressing \"Подключить\" through its action did not connect";
    // The status card now offers "Отключить", as the tree says too.
    EXPECT_TRUE(waitFor(
        [&] {
            return probe.ask({{"cmd", "find"}, {"text", "Отключить"}}).value("found").toBool();
        },
        30));

    // Each section through its tab's action: every control has its role and a name.
    const QStringList tabs{"Чат", "Ноды", "Карта", "Связь", "Настройки"};
    QStringList problems;
    QSet<int> gapsSeen;
    for (int tab = 0; tab < tabs.size(); ++tab) {
        const QJsonObject press = probe.ask({{"cmd", "press"}, {"name", tabs[tab]}, {"role", "push button"}});
        EXPECT_TRUE(press.value("ok").toBool()) << tabs[tab].toStdString() << ": " << compact(press).toStdString();
        ASSERT_TRUE(waitFor([&] { return router.currentTab() == tab && pageSettled(root); }, 30))
            << "the tab " << tabs[tab].toStdString() << " did not open through its action";
        ASSERT_TRUE(waitForFrames(app.window));
        const QJsonObject tree = probe.ask({{"cmd", "walk"}});
        ASSERT_FALSE(tree.contains("error")) << compact(tree).toStdString();
        EXPECT_GT(tree.value("interactive").toArray().size(), 5) << tabs[tab].toStdString();
        for (const QJsonValue& node : tree.value("unnamed").toArray()) {
            const int gap = knownGap(tabs[tab], node.toObject());
            if (gap >= 0)
                gapsSeen.insert(gap);
            else
                problems.append(tabs[tab] + ": " + compact(node));
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.size() << " controls without a role or a name:\n"
                                    << problems.join('\n').toStdString();

    // Every hidden-text field (the MQTT password, the private and admin keys) is named by its
    // label for a screen reader, hidden as a password text whose text is its mask (also in the
    // changes it announces), and shown as a text that reads as it is.
    const auto hiddenFieldsOnScreen = [&] {
        QList<QQuickItem*> fields;
        QList<QQuickItem*> items{currentPage(root)};
        for (int i = 0; i < items.size(); ++i) items.append(items.at(i)->childItems());
        for (QQuickItem* item : items) {
            if (!item->objectName().startsWith(QStringLiteral("text_")) || !item->property("echoMode").isValid())
                continue;
            if (!shown(item, item->objectName()).contains(item)) continue;
            for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
                const QVariant field = up->property("field");
                if (field.isValid() && field.value<QObject*>() &&
                    field.value<QObject*>()->property("obscure").toBool()) {
                    fields.append(item);
                    break;
                }
            }
        }
        return fields;
    };
    const auto revealAll = [](const QList<QQuickItem*>& fields, bool revealed) {
        for (QQuickItem* field : fields)
            for (QQuickItem* up = field->parentItem(); up; up = up->parentItem())
                if (up->property("revealed").isValid()) {
                    up->setProperty("revealed", revealed);
                    break;
                }
    };
    struct HiddenPage {
        const char* address;
        int fields;
    };
    int hiddenSeen = 0;
    for (const HiddenPage& hiddenPage : {HiddenPage{"/settings/mqtt", 1}, HiddenPage{"/settings/security", 4}}) {
        const QString address = QString::fromUtf8(hiddenPage.address);
        ASSERT_TRUE(router.go(address));
        QList<QQuickItem*> fields;
        if (address == QStringLiteral("/settings/mqtt")) {
            // The password is asked only for a server of one's own.
            ConfigSectionController* section = nullptr;
            ASSERT_TRUE(waitFor(
                [&] {
                    section = pageSettled(root) ? currentPage(root)->findChild<ConfigSectionController*>(
                                                      QStringLiteral("sectionController"))
                                                : nullptr;
                    return section && section->state() == ConfigSectionController::Editing;
                },
                60))
                << "the MQTT page shows no form";
            section->settingsForm()->set(QStringLiteral("address"), QStringLiteral("mqtt.example.org"));
        }
        ASSERT_TRUE(waitFor(
            [&] {
                fields = pageSettled(root) ? hiddenFieldsOnScreen() : QList<QQuickItem*>{};
                return fields.size() == hiddenPage.fields;
            },
            60))
            << address.toStdString() << " shows " << fields.size() << " hidden-text fields";
        // Each field holds a secret of its own, which a screen reader may read only once it is shown.
        QStringList labels;
        QStringList secrets;
        for (QQuickItem* field : fields) {
            labels.append(field->property("label").toString());
            secrets.append(QStringLiteral("tajna%1%2").arg(secrets.size()).arg(address.size()));
            field->setProperty("text", secrets.last());
        }
        const auto mentionsSecret = [](const QString& text) { return text.contains(QStringLiteral("tajna")); };
        for (const bool revealed : {false, true}) {
            if (revealed) {
                // Shown as a screen reader shows it: "Показать" pressed through the tree, once per
                // field (a pressed one is named "Скрыть" from then on).
                for (int i = 0; i < fields.size(); ++i) {
                    const QJsonObject pressed =
                        probe.ask({{"cmd", "press"}, {"name", QStringLiteral("Показать")}, {"role", "push button"}});
                    EXPECT_TRUE(pressed.value("ok").toBool())
                        << address.toStdString() << ": " << compact(pressed).toStdString();
                }
                EXPECT_TRUE(waitFor([&] {
                    return std::all_of(fields.begin(), fields.end(),
                                       [](QQuickItem* field) { return field->property("echoMode").toInt() == 0; });
                })) << address.toStdString()
                    << ": «Показать» pressed through the tree leaves a field hidden";
            }
            ASSERT_TRUE(waitForFrames(app.window));
            const QJsonObject tree = probe.ask({{"cmd", "walk"}});
            QHash<QString, QString> textByName;
            for (const QJsonValue& node : tree.value(revealed ? "interactive" : "hidden").toArray())
                textByName.insert(node.toObject().value("name").toString(), node.toObject().value("text").toString());
            for (int i = 0; i < labels.size(); ++i) {
                const QString& label = labels.at(i);
                ASSERT_TRUE(textByName.contains(label))
                    << address.toStdString() << (revealed ? ", shown: " : ", hidden: ") << label.toStdString()
                    << " is not named in the tree; there:\n"
                    << compact(tree.value(revealed ? "interactive" : "hidden")).toStdString();
                // Hidden: its mask, one character a character; shown: the text itself.
                const QString mask = fields.at(i)->property("passwordCharacter").toString();
                const QString expected = revealed ? secrets.at(i) : QString(secrets.at(i).size(), mask.at(0));
                EXPECT_EQ(textByName.value(label), expected)
                    << address.toStdString() << (revealed ? ", shown: " : ", hidden: ") << label.toStdString();
            }
            if (!revealed) {
                EXPECT_EQ(tree.value("hidden").toArray().size(), labels.size()) << address.toStdString();
                // Nowhere in the tree, under no other name.
                for (const QJsonValue& node : probe.ask({{"cmd", "dump"}}).value("nodes").toArray())
                    EXPECT_FALSE(mentionsSecret(node.toObject().value("text").toString()) ||
                                 mentionsSecret(node.toObject().value("name").toString()))
                        << address.toStdString() << ": " << compact(node).toStdString();
                // A hidden text that changes announces its place and length, never its characters.
                QTimer::singleShot(1000, &app.window, [&fields, &secrets] {
                    for (int i = 0; i < fields.size(); ++i) fields.at(i)->setProperty("text", secrets.at(i) + "x");
                });
                const QJsonArray heard = probe.ask({{"cmd", "watch"}, {"ms", 3000}}).value("events").toArray();
                EXPECT_GE(heard.size(), labels.size()) << address.toStdString() << ": no text change was announced";
                for (const QJsonValue& event : heard)
                    EXPECT_FALSE(mentionsSecret(event.toObject().value("data").toString()))
                        << address.toStdString() << ": " << compact(event).toStdString();
                for (int i = 0; i < fields.size(); ++i) fields.at(i)->setProperty("text", secrets.at(i));
            }
        }
        revealAll(fields, false);
        hiddenSeen += int(fields.size());
    }
    EXPECT_EQ(hiddenSeen, 5);

    // A message text is in the tree, readable where it is shown.
    const QString text = QStringLiteral("Проверка доступности: приём");
    radio.pushText(radio.nodes.at(1).num(), text, FakeRadio::broadcast, 0);
    ASSERT_TRUE(router.go(QStringLiteral("/chat/longfast")));
    const bool readable = waitFor(
        [&] {
            return probe.ask({{"cmd", "find"}, {"text", text}}).value("found").toBool();
        },
        kMessageTextGap ? 15 : 60);
    if (kMessageTextGap && !readable)
        std::cout << "known gap (chat screens): message texts are not in the accessibility tree\n";
    else
        EXPECT_TRUE(readable) << "the message text is not in the accessibility tree; shown:\n"
                              << compact(probe.ask({{"cmd", "dump"}}).value("nodes")).toStdString();
    EXPECT_FALSE(kMessageTextGap && readable) << "message texts are readable now: clear kMessageTextGap";

    // The tree where the program stands now: every control named (or a known gap); the role and
    // name of each.
    const auto walkHere = [&](const char* where) {
        const QJsonObject tree = probe.ask({{"cmd", "walk"}});
        EXPECT_FALSE(tree.contains("error")) << compact(tree).toStdString();
        QStringList unnamed;
        for (const QJsonValue& node : tree.value("unnamed").toArray()) {
            const int gap = knownGap(tabs[0], node.toObject());
            if (gap >= 0)
                gapsSeen.insert(gap);
            else
                unnamed.append(compact(node));
        }
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.size() << " controls of " << where << " without a role or a name:\n"
                                       << unnamed.join('\n').toStdString();
        QStringList names;
        for (const QJsonValue& node : tree.value("interactive").toArray())
            names.append(node.toObject().value("role").toString() + ": " + node.toObject().value("name").toString());
        return names;
    };

    // The open conversation: its bar's buttons, the composer and its buttons.
    QStringList names = walkHere("the conversation");
    for (const char* control :
         {"push button: Поиск", "push button: Отправить", "push button: Сжатие GlyphZip", "page tab: LongFast"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(control))) << control << " is not in the tree; controls there:\n"
                                                                << names.join('\n').toStdString();

    // The message's menu: its entries named, its handle a button "Закрыть" that closes it.
    QQuickItem* bubble = nullptr;
    for (QQuickItem* item : shown(currentPage(root), QStringLiteral("bubbleText")))
        if (item->property("source").toString() == text) bubble = item;
    ASSERT_NE(bubble, nullptr);
    QTest::mouseClick(&app.window, Qt::RightButton, Qt::NoModifier, centreOf(bubble));
    QObject* menu = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QObject* popup : root->findChildren<QObject*>(QStringLiteral("messageMenu")))
            if (popup->property("opened").toBool()) menu = popup;
        return menu != nullptr;
    }));
    names = walkHere("the message menu");
    for (const char* control : {"push button: Закрыть", "push button: Ответить", "push button: Копировать текст"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(control))) << control << " is not in the tree; controls there:\n"
                                                                << names.join('\n').toStdString();
    const QJsonObject closed = probe.ask({{"cmd", "press"}, {"name", "Закрыть"}, {"role", "push button"}});
    EXPECT_TRUE(closed.value("ok").toBool()) << compact(closed).toStdString();
    EXPECT_TRUE(waitFor([&] { return !menu->property("visible").toBool(); }))
        << "the menu's handle did not close it through its action";

    // Each known gap still occurs; one that no longer does is taken off the list.
    for (int gap = 0; gap < int(std::size(kKnownGaps)); ++gap) {
        if (gapsSeen.contains(gap))
            std::cout << "known gap (" << kKnownGaps[gap].owner << "): " << kKnownGaps[gap].tab << " "
                      << kKnownGaps[gap].role << " under \"" << kKnownGaps[gap].under << "\"\n";
        else
            ADD_FAILURE() << "no longer seen, take it off kKnownGaps: " << kKnownGaps[gap].tab << " "
                          << kKnownGaps[gap].role << " under \"" << kKnownGaps[gap].under << "\"";
    }
}

}  // namespace

TEST(Accessibility, FiveSectionsThroughTheAccessibilityTree) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the screens draw on an X display: is Xvfb installed? (the GUI test main starts one)";
    if (qEnvironmentVariableIsSet(kOnOwnBus)) {
        runOnOwnBus();
        return;
    }
    // This run starts a session bus of its own and runs the test again on it: the program's
    // accessibility bridge finds its bus as it starts.
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "the session bus (dbus-daemon) did not start";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(kOnOwnBus), QStringLiteral("1"));
    environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=Accessibility.FiveSectionsThroughTheAccessibilityTree")});
    ASSERT_TRUE(child.waitForStarted(30000));
    ASSERT_TRUE(child.waitForFinished(280000)) << "the run on the own bus did not end";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << "the run on the own bus failed (its output is above)";
}
