// The mirror page's controller against the fake mirror on 127.0.0.1: the address texts, the
// button's states, the check before the mirror is turned on, the feed's state line and the
// hidden channels.
#include "settings/ui/mirror_page_model.h"
#include "settings/ui/settings_page_model.h"
#include "settings_fixture.h"

#include "fake/fake_mirror.h"
#include "store/app_database.h"
#include "store/sql/sql_connection.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

namespace {

// Each test gets its own running mirror, a container set up to use it and a page over that
// container. Whatever a test stores or breaks ends with it, so the tests need no order among
// themselves.
class MirrorPageTest : public SettingsFixture {
protected:
    // The base SetUp is left out on purpose: it would build a container with default options, only
    // for makeProviders() here to build another one.
    void SetUp() override {
        ASSERT_TRUE(mirror.listen());
        // Two nodes, and the count matters: the success message of a check reads "нод: 2" from
        // this list.
        mirror.setJson("/api/nodes", R"({"nodes": [{"node_id": "!00000001"}, {"node_id": "!00000002"}]})");
        mirror.setJson("/api/jammer-zones", R"({"zones": []})");
        ProviderContainer::Options options;
        options.mirror.realtime.second = std::chrono::milliseconds(20);
        makeProviders(options);
        // The page gets a bare pointer to the container, so it must not outlive it. The 700 ms is
        // above the 400 ms that the last test lets the mirror take for its answer; a smaller value
        // here would need a smaller delay there.
        page = std::make_unique<MirrorPageModel>(providers.get(), std::chrono::milliseconds(700), nullptr);
    }
    // The page goes first because the base then destroys the container that the page points into.
    void TearDown() override {
        page.reset();
        SettingsFixture::TearDown();
    }

    // Types the address and runs the check; waits for its end.
    void check(const QString& address) {
        page->setAddress(address);
        page->checkAndEnable();
        // Only the end of the check is awaited. The settings are written through the database and
        // may land later, so a test that needs them waits for enabled() or setting() itself. A
        // failed wait leaves this helper, not the test that called it.
        ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    }

    // Declared before the page, so it is destroyed after it.
    FakeMirror mirror;
    std::unique_ptr<MirrorPageModel> page;
};

}  // namespace

// Nothing here waits: the texts and the button's state are read straight after each call, so
// setAddress() has to bring them up to date before it returns.
TEST_F(MirrorPageTest, AddressTextsAndButtonStates) {
    EXPECT_EQ(page->address(), "");
    EXPECT_FALSE(page->enabled());
    EXPECT_EQ(page->switchSubtitle(), "Выключено");
    EXPECT_EQ(page->addressError(), "") << "an empty field shows no error";
    EXPECT_EQ(page->helperText(), "");
    EXPECT_EQ(page->buttonText(), "Проверить и включить");
    EXPECT_FALSE(page->buttonEnabled());
    // The button is off at this point, but Enter does not go through the button, so
    // checkAndEnable() has to refuse the address itself. The refusal goes to errorMessage(), while
    // addressError() stays blank for an empty field.
    page->checkAndEnable();
    EXPECT_EQ(page->errorMessage(), "Неверный адрес") << "Enter on an empty field";

    struct Case {
        const char* typed;
        const char* helper;
        const char* error;
    };
    const Case cases[] = {
        {"mirror.example.org", "Будет использован: https://mirror.example.org", ""},
        {"  http://10.0.0.5:8080/api  ", "Будет использован: http://10.0.0.5:8080", ""},
        {"ftp://mirror.example.org", "", "Неверный адрес"},
        {"https://", "", "Неверный адрес"},
        {"   ", "", ""},
    };
    // All rows are typed into the same page. The first one also finds the message left by the
    // refused check above, so it is the row that proves an edit clears it.
    for (const Case& c : cases) {
        page->setAddress(QString::fromUtf8(c.typed));
        EXPECT_EQ(page->helperText(), QString::fromUtf8(c.helper)) << c.typed;
        EXPECT_EQ(page->addressError(), QString::fromUtf8(c.error)) << c.typed;
        // A non-empty helper text means that the address can be used, and the button must agree
        // with it: on for the first two rows, off for the other three.
        EXPECT_EQ(page->buttonEnabled(), *c.helper != 0) << c.typed;
        EXPECT_EQ(page->errorMessage(), "") << "every edit clears the message";
    }
}

// What the page binds tells its change as the address is typed: the button's state and label
// through `stateChanged`, the lines under the field through `addressChanged`.
TEST_F(MirrorPageTest, TypingTellsTheButtonAndTheLinesUnderTheField) {
    MirrorPageModel& model = *page;
    struct Case {
        const char* property;
        const char* typed;
        QVariant expected;
    };
    // The order matters: each row moves its property away from what the row before left. The
    // button goes from off to on with the first address and back to off with the second; two
    // neighbouring rows with the same outcome would leave no change to announce.
    const Case cases[] = {
        {"buttonEnabled", "mirror.example.org", true},
        {"buttonEnabled", "ftp://mirror.example.org", false},
        {"helperText", "mirror.example.org", QStringLiteral("Будет использован: https://mirror.example.org")},
        {"addressError", "ftp://mirror.example.org", QStringLiteral("Неверный адрес")},
        {"address", "  mirror.example.org", QStringLiteral("  mirror.example.org")},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(tellsChange(
            model, c.property, [&] { model.setAddress(QString::fromUtf8(c.typed)); }, c.expected))
            << c.property << " after " << c.typed;
    }
    // The switch's state line and the button's label after the mirror was turned on elsewhere.
    EXPECT_TRUE(tellsChange(
        model, "buttonText",
        [&] {
            // store() returns once the live settings hold the text, so by the time the other
            // address is typed the mirror counts as on. That turns the label from "включить" into
            // "применить". The address is stored first, so the mirror is never on without one.
            store("mirror.address", "mirror.example.org");
            store("mirror.enabled", "true");
            model.setAddress(QStringLiteral("other.example.org"));
        },
        QStringLiteral("Проверить и применить")));
}

// One page goes through the whole life of a mirror: checked, stored, followed, lost, reconnected,
// turned off. Each stage starts from the state the one before left, so the stages can't be
// reordered.
TEST_F(MirrorPageTest, ACheckedMirrorIsStoredAndItsFeedFollowed) {
    // A second model over the same container. The test never passes it anything, so its text can
    // change only by following the stored settings.
    SettingsPageModel tree(providers.get(), nullptr);
    EXPECT_EQ(tree.mirrorText(), "выкл.");

    check(" " + mirror.address() + " ");
    EXPECT_EQ(page->successMessage(), "Зеркало отвечает, нод: 2");
    EXPECT_EQ(page->errorMessage(), "");
    // The success message is there as soon as busy ends, but the new settings take their way
    // through the database, hence the waits.
    ASSERT_TRUE(waitUntil([&] { return page->enabled(); }));
    ASSERT_TRUE(waitUntil([&] { return setting("mirror.enabled") == "true"; }));
    EXPECT_EQ(setting("mirror.address"), mirror.address()) << "trimmed, as typed";
    ASSERT_TRUE(waitUntil([&] { return tree.mirrorText() == "127.0.0.1"; }));

    // The stored address in the field: nothing to apply.
    EXPECT_EQ(page->buttonText(), "Проверить и включить");
    EXPECT_FALSE(page->buttonEnabled());
    // A trailing slash is enough to count as another address, though it leads to the same server.
    // With the mirror already on, the label offers to apply the address instead of turning the
    // mirror on.
    page->setAddress(mirror.address() + "/");
    EXPECT_EQ(page->buttonText(), "Проверить и применить");
    EXPECT_TRUE(page->buttonEnabled());

    // The feed's state line, the countdown and "Переподключить".
    ASSERT_TRUE(waitUntil([&] { return page->switchSubtitle() == "На связи"; }));
    EXPECT_FALSE(page->showReconnect());
    // Refusing has to start before the feeds are closed. The other way round, the page could
    // reconnect at once and the countdown would never show.
    mirror.setFeedMode(FakeMirror::FeedMode::refuse);
    mirror.closeFeeds();
    // The number of seconds runs down while the test looks, so only the text around it is
    // compared.
    ASSERT_TRUE(waitUntil([&] { return page->switchSubtitle().startsWith("Нет связи, повтор через "); }));
    EXPECT_TRUE(page->switchSubtitle().endsWith(" с"));
    EXPECT_TRUE(page->showReconnect());
    // The mirror must accept feeds again before reconnect() is called, or that attempt would be
    // refused too.
    mirror.setFeedMode(FakeMirror::FeedMode::normal);
    page->reconnect();
    ASSERT_TRUE(waitUntil([&] { return page->switchSubtitle() == "На связи"; }));

    // Off: the address stays in the field and in the settings.
    page->disable();
    ASSERT_TRUE(waitUntil([&] { return !page->enabled(); }));
    EXPECT_EQ(page->switchSubtitle(), "Выключено");
    EXPECT_EQ(setting("mirror.address"), mirror.address());
    // The field keeps the slash that was typed but never applied, while the settings keep the
    // address that was: disable() overwrites neither with the other.
    EXPECT_EQ(page->address(), mirror.address() + "/");
    ASSERT_TRUE(waitUntil([&] { return tree.mirrorText() == "выкл."; }));
}

TEST_F(MirrorPageTest, AFailedCheckKeepsTheOldSettings) {
    // There has to be a working mirror in the settings first, or the rows below would have nothing
    // to keep.
    check(mirror.address());
    ASSERT_TRUE(waitUntil([&] { return page->enabled() && setting("mirror.enabled") == "true"; }));

    // A second server, so that the checked address differs from the stored one. With a single
    // server, a setting wrongly overwritten by a failed check would look the same as one left
    // alone.
    FakeMirror other;
    ASSERT_TRUE(other.listen());
    struct Case {
        FakeMirror::Response answer;
        const char* message;
    };
    // The rows fail at successive stages: the status, the parsing as JSON, then the search for the
    // node list. An object without "nodes" and a bare array both fail at that last stage. The
    // final row is about a server that gives no answer at all.
    const Case cases[] = {
        {{404, "not found", "text/plain"}, "Не удалось: сервер ответил 404 на /api/nodes"},
        {{200, "<html><body>hello</body></html>", "text/html"}, "Не удалось: ответ не похож на API зеркала (не JSON)"},
        {{200, "{}", "application/json"}, "Не удалось: ответ не похож на API зеркала (нет списка нод)"},
        {{200, "[1, 2]", "application/json"}, "Не удалось: ответ не похож на API зеркала (нет списка нод)"},
        {{200, "", "application/json", 0, true}, "Не удалось: сервер не ответил"},
    };
    for (const Case& c : cases) {
        other.setRoute("/api/nodes", c.answer);
        check(other.address());
        // Only the start is compared, so the page may add details after it.
        EXPECT_TRUE(page->errorMessage().startsWith(QString::fromUtf8(c.message)))
            << page->errorMessage().toStdString();
        EXPECT_EQ(page->successMessage(), "");
        EXPECT_EQ(setting("mirror.address"), mirror.address()) << "the working mirror stays";
        EXPECT_EQ(setting("mirror.enabled"), "true");
        // This needs two things: the check is over, and the typed address still differs from the
        // stored one because nothing was saved.
        EXPECT_TRUE(page->buttonEnabled()) << "busy ends";
    }
}

TEST_F(MirrorPageTest, HiddenChannelsAreListedSortedAndComeBack) {
    EXPECT_TRUE(page->hiddenChannels().isEmpty());
    store("chat.hiddenChannels", R"(["Zeta","Alpha","Mid"])");
    // store() waits for the live settings only; the page's own list may follow a little later.
    ASSERT_TRUE(waitUntil([&] { return page->hiddenChannels().size() == 3; }));
    EXPECT_EQ(page->hiddenChannels(), (QStringList{"Alpha", "Mid", "Zeta"}));
    // The spy is there before the first unhide(), so the count of 0 below shows that bringing a
    // channel back succeeds without a toast.
    QSignalSpy toasts(page.get(), &MirrorPageModel::toast);
    page->unhide("Mid");
    ASSERT_TRUE(waitUntil([&] { return page->hiddenChannels() == QStringList{"Alpha", "Zeta"}; }));
    EXPECT_EQ(toasts.count(), 0);

    // A write that fails: the row stays and the failure is told, with its text.
    ASSERT_TRUE(waitForFuture(providers->appDatabaseProvider().run([](SqlConnection& c) {
        // RAISE(ABORT) makes SQLite fail the statement with the given text, which the toast must
        // then carry. Both kinds of write are refused, so the test does not depend on which of
        // them saves a setting.
        for (const char* change : {"UPDATE", "INSERT"})
            c.exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON app_settings "
                                  "BEGIN SELECT RAISE(ABORT, 'диск только для чтения'); END")
                       .arg(QLatin1String(change)));
    })));
    page->unhide("Zeta");
    ASSERT_TRUE(waitUntil([&] { return toasts.count() == 1; }));
    const QString text = toasts.first().at(0).toString();
    EXPECT_TRUE(text.startsWith("Не удалось вернуть: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("диск только для чтения")) << text.toStdString();
    EXPECT_EQ(page->hiddenChannels(), (QStringList{"Alpha", "Zeta"}));
}

TEST_F(MirrorPageTest, WhileTheCheckRunsTheButtonIsOffAndASecondCheckAsksNothing) {
    // The mirror answers after a while: the check is outstanding meanwhile.
    mirror.setRoute("/api/nodes", {200, R"({"nodes": [{"node_id": "!00000001"}]})", "application/json", 400});
    page->setAddress(mirror.address());
    ASSERT_TRUE(page->buttonEnabled());
    // Both spies start after the address was typed, so they count only what the check itself
    // causes.
    QSignalSpy busyChanges(page.get(), &MirrorPageModel::busyChanged);
    QSignalSpy stateChanges(page.get(), &MirrorPageModel::stateChanged);
    page->checkAndEnable();
    // Read with no event loop in between: checkAndEnable() must be busy before it returns, or a
    // second press could slip in ahead of the flag.
    EXPECT_TRUE(page->busy());
    EXPECT_FALSE(page->buttonEnabled());
    // The page binds these: it was told.
    EXPECT_EQ(busyChanges.count(), 1);
    EXPECT_GE(stateChanges.count(), 1);
    // The button, Enter and the switch all run the same check: pressed again, nothing is asked.
    page->checkAndEnable();
    page->checkAndEnable();
    // The first request has to have arrived before they are counted; otherwise a count of 1
    // further down could be the second check's.
    ASSERT_TRUE(waitUntil([&] { return mirror.requestsFor("/api/nodes") >= 1; }));
    // A round trip to the mirror made now comes back after a second check would have asked.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, mirror.port());
    // The connection may not be up yet; QTcpSocket buffers the text and sends it once it is. Any
    // reply will do, since only its arrival is used as a clock.
    probe.write("GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return probe.bytesAvailable() > 0; }));
    // The count below means something only while the first check is still outstanding, so an
    // answer that came early ends the test here.
    ASSERT_TRUE(page->busy()) << "the answer came too soon for this test";
    EXPECT_EQ(mirror.requestsFor("/api/nodes"), 1);
    EXPECT_FALSE(page->buttonEnabled());

    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    // One change when the check started and one when it ended: the two extra calls added none.
    EXPECT_EQ(busyChanges.count(), 2);
    EXPECT_EQ(page->successMessage(), "Зеркало отвечает, нод: 1");
    ASSERT_TRUE(waitUntil([&] { return page->enabled(); }));
}
