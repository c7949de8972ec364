// The single-instance guard, the tray's state machine and the close question.
#include "shell/close_question.h"
#include "shell/desktop_tray.h"
#include "shell/qt_tray_backend.h"
#include "shell/single_instance.h"
#include "shell/tray_backend.h"
#include "support/queued_work.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPromise>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>
#include <thread>

namespace {

// Spins the event loop between checks, so servers, sockets and timers living on this thread make
// progress while a test waits. The final check after the loop lets a condition that came true
// right at the deadline still count.
bool waitFor(const std::function<bool()>& condition, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired()) QTest::qWait(5);
    return condition();
}

// Sends bytes to the hand-over port and closes; waits until the server has closed its side too.
void send(quint16 port, const QByteArray& bytes, bool close = true) {
    // An ASSERT that fails here leaves only this helper, not the calling test, so callers check
    // the outcome themselves through the server's signal.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(socket.waitForConnected(30000));
    socket.write(bytes);
    // A server that has read enough may close before everything was sent.
    socket.waitForBytesWritten(30000);
    // With close set to false the socket stays open, and the wait below ends only when the server
    // closes or the time runs out.
    if (close) socket.disconnectFromHost();
    waitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
}

}  // namespace

TEST(HandOverServer, ActsOnlyOnShowAfterTrimming) {
    struct Case {
        QByteArray sent;
        bool activates;
    };
    // The 65 blanks before "show" make 69 bytes that would trim down to "show", yet false is
    // expected: the length counts before trimming. The byte 0xff can't occur in valid UTF-8, so
    // that text must not pass as "show" with a character dropped.
    const Case cases[] = {
        {"show", true},
        {"show\n", true},
        {"  show \r\n", true},
        {"SHOW", false},
        {"show more", false},
        {"", false},
        {"sh\xffow", false},
        {QByteArray(65, ' ') + "show", false},
        {QByteArray(100000, 'x'), false},
    };
    for (const Case& c : cases) {
        int activations = 0;
        // A fresh server for each case keeps the counter and the spy at zero, so one case can't
        // hide behind the activation of another.
        HandOverServer server([&] { ++activations; });
        ASSERT_TRUE(server.listen());
        // The spy is attached before anything is sent, otherwise a quick answer could be missed
        // and the wait below would run out.
        QSignalSpy handled(&server, &HandOverServer::handled);
        send(server.port(), c.sent);
        ASSERT_TRUE(waitFor([&] { return handled.size() == 1; })) << c.sent.left(40).toStdString();
        // The signal comes for refused input too, its first argument telling whether the window
        // was activated. That makes the false cases provable without waiting for something not to
        // happen.
        EXPECT_EQ(handled.at(0).at(0).toBool(), c.activates) << c.sent.left(40).toStdString();
        EXPECT_EQ(activations, c.activates ? 1 : 0) << c.sent.left(40).toStdString();
    }
}

TEST(HandOverServer, DropsAConnectionThatStaysOpenPastTheLimit) {
    int activations = 0;
    // A limit of 50 ms keeps the test short; the client below deliberately never closes its side.
    HandOverServer server([&] { ++activations; }, std::chrono::milliseconds(50));
    ASSERT_TRUE(server.listen());
    QSignalSpy handled(&server, &HandOverServer::handled);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(30000));
    socket.write("show");
    socket.flush();
    // The server closes the connection by itself; "show" without the client's close is not enough.
    ASSERT_TRUE(waitFor([&] {
        // Lets the client socket notice the server's close, while the event loop inside waitFor
        // runs the server's own limit.
        socket.waitForReadyRead(10);
        return socket.state() == QAbstractSocket::UnconnectedState;
    }));
    ASSERT_TRUE(waitFor([&] { return handled.size() == 1; }));
    EXPECT_FALSE(handled.at(0).at(0).toBool());
    EXPECT_EQ(activations, 0);
}

TEST(SingleInstance, SecondClaimHandsOverAndTheFirstIsActivated) {
    QTemporaryDir dir;
    // Neither "support" nor "nested" exists yet, so the claim has to create the whole path before
    // it can put its files there.
    const QString folder = dir.filePath("support/nested");
    int activations = 0;
    const auto first = SingleInstance::claim(folder, [&] { ++activations; });
    ASSERT_EQ(first.outcome, SingleInstance::Outcome::claimed) << first.error.toStdString();
    EXPECT_TRUE(QFile::exists(folder + "/instance.lock"));
    // The lock file holds no data; the port for the hand-over is kept in a file of its own beside
    // it.
    EXPECT_EQ(QFileInfo(folder + "/instance.lock").size(), 0);
    QFile port(folder + "/instance.port");
    ASSERT_TRUE(port.open(QIODevice::ReadOnly));
    const QByteArray digits = port.readAll();
    // The file must be plain decimal digits without blanks or a sign. The "$" also matches before
    // one final newline, so "4242\n" would pass as well as "4242".
    EXPECT_TRUE(QRegularExpression("^[0-9]+$").match(QString::fromLatin1(digits)).hasMatch()) << digits.toStdString();

    // flock locks belong to the open file: a second open in this process contends like another process.
    int secondActivations = 0;
    // The hand-over client blocks; the server answers on this thread, so ask from another one.
    std::optional<SingleInstance::Claim> second;
    // The thread writes second, and this thread reads it only after join, so the two never touch
    // it at the same time.
    std::thread other([&] { second = SingleInstance::claim(folder, [&] { ++secondActivations; }); });
    // This wait must come before join: it runs the event loop in which the first instance's server
    // answers. Joining first would block that loop while the other thread waits for the answer.
    ASSERT_TRUE(waitFor([&] { return activations == 1; }));
    other.join();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->outcome, SingleInstance::Outcome::handedOver);
    EXPECT_EQ(secondActivations, 0);
}

TEST(SingleInstance, ReadsAPortWithBlanksAndAnswersFalseForAStaleOrBadOne) {
    QTemporaryDir dir;
    int activations = 0;
    HandOverServer server([&] { ++activations; });
    ASSERT_TRUE(server.listen());
    auto writePort = [&](const QByteArray& text) {
        QFile file(dir.filePath("instance.port"));
        // Truncating matters because the texts differ in length: "-5" written over a longer port
        // would otherwise keep its last digits. The file is closed when the lambda ends, so the
        // text is on disk before it's read.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };

    writePort(" " + QByteArray::number(server.port()) + " \n");
    bool sent = false;
    // Runs on another thread because the call blocks until the hand-over is done, and the server
    // it talks to needs this thread's event loop.
    std::thread client([&] { sent = SingleInstance::activateExisting(dir.path()); });
    ASSERT_TRUE(waitFor([&] { return activations == 1; }));
    client.join();
    EXPECT_TRUE(sent);

    // A port nobody listens on any more.
    quint16 gone = 0;
    {
        // The server lives only inside this block, which leaves a well-formed port number that has
        // just stopped listening.
        HandOverServer ended([] {});
        ASSERT_TRUE(ended.listen());
        gone = ended.port();
    }
    for (const QByteArray& text :
         {QByteArray::number(gone), QByteArray("abc"), QByteArray("-5"), QByteArray("70000"), QByteArray("")}) {
        // Each text must fail by itself. 70000 is above the highest port, 65535; cut down to 16
        // bits it would become 4464, a port that looks valid, so the range has to be checked
        // before narrowing.
        writePort(text);
        EXPECT_FALSE(SingleInstance::activateExisting(dir.path())) << text.toStdString();
    }
    // A missing port file is a case apart from an empty one, and must answer false as well.
    QFile::remove(dir.filePath("instance.port"));
    EXPECT_FALSE(SingleInstance::activateExisting(dir.path()));
    // Still the one activation from the good port: none of the bad texts reached the live server.
    EXPECT_EQ(activations, 1);
}

TEST(SingleInstance, ALockErrorOtherThanContentionRunsUnguarded) {
    QTemporaryDir dir;
    // The lock file cannot be opened for writing: it is a folder.
    ASSERT_TRUE(QDir(dir.path()).mkpath("instance.lock"));
    const auto claim = SingleInstance::claim(dir.path(), [] {});
    EXPECT_EQ(claim.outcome, SingleInstance::Outcome::unguarded);
    // Unguarded differs from handed over: the program goes on without a lock, and the error text
    // carries the reason.
    EXPECT_FALSE(claim.error.isEmpty());
}

namespace {

// Stands in for the system tray: it records what it's asked to do, and the tests emit the
// inherited signals by hand to play the user's clicks.
class FakeTray : public TrayBackend {
public:
    // While set, showIcon returns this text as its error and changes nothing else; an empty
    // optional means the icon was shown.
    std::optional<QString> failWith;
    bool shown = false;
    int destroyed = 0;
    int menus = 0;
    QString tooltip;
    QList<MenuItem> menu;
    QStringList messages;

    std::optional<QString> showIcon(const QString& tip, const QList<MenuItem>& items) override {
        if (failWith) return failWith;
        shown = true;
        tooltip = tip;
        menu = items;
        return std::nullopt;
    }
    void destroyIcon() override {
        shown = false;
        // Counts each call, even with no icon shown, so a test can tell a single removal from a
        // repeated one.
        ++destroyed;
    }
    void popUpMenu() override { ++menus; }
    bool showMessage(const QString& title, const QString& body) override {
        // The message is kept even without an icon; only the returned value tells the caller
        // whether it could be seen.
        messages << title + "|" + body;
        return shown;
    }
};

class FakeWindow : public WindowBackend {
public:
    bool minimised = false;
    bool visible = true;
    bool focused = false;
    bool prevent = false;
    int destroyed = 0;

    bool isMinimised() const override { return minimised; }
    void restore() override { minimised = false; }
    void show() override { visible = true; }
    void focus() override { focused = true; }
    void hide() override { visible = false; }
    void setPreventClose(bool on) override { prevent = on; }
    bool preventClose() const override { return prevent; }
    void destroy() override {
        // Prevent-close ends with the window, so a request after destroy() would not be announced
        // again.
        prevent = false;
        visible = false;
        ++destroyed;
    }
    // What the window does with a close request: announce it while prevent-close is on,
    // otherwise close.
    void requestClose() {
        if (prevent)
            emit closeRequested();
        else
            destroy();
    }
};

struct TrayFixture : ::testing::Test {
    FakeTray tray;
    FakeWindow window;
    QStringList errors;
    int asked = 0;
    // The reply the fake question gives: true for the tray, false for leaving the program, empty
    // for a dismissed question. It's copied into the future when the question is asked, so a test
    // sets it before requestClose().
    std::optional<bool> answer = true;
    // Declared last so that it's destroyed first, while the tray, the window and the counters its
    // callbacks refer to still exist.
    std::unique_ptr<DesktopTray> desktop = std::make_unique<DesktopTray>(
        tray, window, [this](const QString& e) { errors << e; },
        [this] {
            ++asked;
            return QtFuture::makeReadyFuture(answer);
        });

    // Even a future that is already finished may have its follow-up queued, so tests call this
    // after requestClose() before they look at the window.
    void settle() { ASSERT_TRUE(runQueuedWork()); }
};

}  // namespace

// The tray's icon is a file of the program's assets below the program's folder, placed there by the
// build, not a picture compiled into the program.
TEST(TrayIcon, IsTheAssetFileBelowTheProgramsFolder) {
    // This path need not exist: only the way it's put together is checked. The second path uses
    // the test's own build folder, where the file must really be.
    EXPECT_EQ(QtTrayBackend::iconPath(QStringLiteral("/opt/tarvolt")),
              QStringLiteral("/opt/tarvolt/data/assets/tray/icon.ico"));
    const QString placed = QtTrayBackend::iconPath(QStringLiteral(TARVOLT_TEST_BIN_DIR));
    ASSERT_TRUE(QFileInfo::exists(placed)) << placed.toStdString();
    QImageReader reader(placed);
    EXPECT_EQ(reader.format(), "ico");
    const QImage picture = reader.read();
    EXPECT_FALSE(picture.isNull()) << reader.errorString().toStdString();
    EXPECT_GE(picture.width(), 16);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral(":/TarvoltMesh/tray/icon.svg")));
}

TEST_F(TrayFixture, ShowsTheIconWithItsMenuAndHidesOnCloseAfterTheAnswerTray) {
    desktop->setCloseToTray(true);
    EXPECT_FALSE(tray.shown) << "nothing before init";
    desktop->bringToFront();
    EXPECT_FALSE(window.focused) << "bringToFront does nothing before init";
    desktop->init();
    ASSERT_TRUE(tray.shown);
    EXPECT_EQ(tray.tooltip, "Tarvolt Mesh");
    // ASSERT rather than EXPECT, because the lines below index the list and would read past its
    // end if it were shorter.
    ASSERT_EQ(tray.menu.size(), 3);
    EXPECT_EQ(tray.menu[0].key, "show");
    EXPECT_EQ(tray.menu[0].label, "Показать");
    EXPECT_TRUE(tray.menu[1].key.isEmpty());
    EXPECT_EQ(tray.menu[2].key, "exit");
    EXPECT_EQ(tray.menu[2].label, "Выход");
    EXPECT_TRUE(window.prevent);

    // With prevent-close on, the request is only announced; the fixture's default answer, true,
    // then hides the window instead of destroying it.
    window.requestClose();
    settle();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(window.destroyed, 0);

    // Left click: restored, shown, focused.
    window.minimised = true;
    emit tray.leftPressed();
    EXPECT_FALSE(window.minimised);
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(window.focused);
    emit tray.rightPressed();
    EXPECT_EQ(tray.menus, 1);
}

TEST_F(TrayFixture, MenuItemsAndAnswers) {
    desktop->setCloseToTray(true);
    desktop->init();

    window.hide();
    window.minimised = true;
    emit tray.menuChosen("show");
    EXPECT_TRUE(window.visible);
    EXPECT_FALSE(window.minimised);

    // A key outside the menu must be ignored and not fall through to the exit.
    emit tray.menuChosen("unknown");
    EXPECT_EQ(window.destroyed, 0);

    // Dismissed: nothing happens, the window stays.
    answer = std::nullopt;
    window.requestClose();
    settle();
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.destroyed, 0);
    EXPECT_TRUE(tray.shown);

    // "Выйти": the icon goes, the window goes.
    answer = false;
    window.requestClose();
    settle();
    EXPECT_EQ(window.destroyed, 1);
    EXPECT_FALSE(tray.shown);
    EXPECT_FALSE(window.prevent);
}

TEST_F(TrayFixture, ExitFromTheMenuDoesNotAsk) {
    desktop->setCloseToTray(true);
    desktop->init();
    emit tray.menuChosen("exit");
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(window.destroyed, 1);
    EXPECT_FALSE(tray.shown);
    // Exactly one removal: leaving through the menu must not take the icon away twice.
    EXPECT_EQ(tray.destroyed, 1);
}

TEST_F(TrayFixture, SwitchingOffRemovesTheIconAndACloseEndsTheProgram) {
    desktop->setCloseToTray(true);
    desktop->init();
    desktop->setCloseToTray(false);
    EXPECT_FALSE(tray.shown);
    EXPECT_FALSE(window.prevent);
    // Prevent-close is off, so the fake window destroys itself within this call and no settle() is
    // needed before the checks.
    window.requestClose();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(window.destroyed, 1);
    // On again: the icon is back.
    desktop->setCloseToTray(true);
    EXPECT_TRUE(tray.shown);
    EXPECT_TRUE(window.prevent);
}

TEST_F(TrayFixture, WithoutATrayTheErrorIsReportedAndACloseEndsTheProgram) {
    tray.failWith = QString("нет трея");
    desktop->setCloseToTray(true);
    desktop->init();
    EXPECT_EQ(errors, QStringList{"нет трея"});
    EXPECT_FALSE(desktop->trayShown());
    // Without an icon, prevent-close must stay off: a window hidden on close would have nothing in
    // the tray to bring it back.
    EXPECT_FALSE(window.prevent);
    // The next value tries again.
    tray.failWith.reset();
    // The value is true already, so setting an equal value must not be skipped while the icon is
    // missing.
    desktop->setCloseToTray(true);
    EXPECT_TRUE(desktop->trayShown());
    // The window still comes to the front without an icon.
    window.minimised = true;
    desktop->bringToFront();
    EXPECT_FALSE(window.minimised);
}

TEST_F(TrayFixture, DisposedTheTrayNoLongerReacts) {
    desktop->setCloseToTray(true);
    desktop->init();
    desktop->dispose();
    // The signal is still emitted after dispose(), and the same "exit" that destroys the window in
    // the tests above must now have no effect.
    emit tray.menuChosen("exit");
    EXPECT_EQ(window.destroyed, 0);
    EXPECT_TRUE(tray.shown) << "the icon stays";
}

TEST(CloseQuestion, AsksWhileAViewCanShowItAndDismissalAnswersNone) {
    CloseQuestion question(nullptr);
    // No view to show a dialog in: into the tray without asking.
    auto noView = question.ask();
    // Checked first because result() blocks on a future that hasn't finished, which would hang the
    // test instead of failing it.
    ASSERT_TRUE(noView.isFinished());
    EXPECT_EQ(noView.result(), std::optional<bool>(true));

    question.setViewReady(true);
    auto asked = question.ask();
    EXPECT_TRUE(question.isOpen());
    EXPECT_EQ(CloseQuestion::title(), "Свернуть в трей?");
    EXPECT_EQ(CloseQuestion::text(),
              "Приложение продолжит работать в фоне: принимать сообщения и держать связь с нодой. Вернуть окно — "
              "значок в трее, выйти — «Выход» в его меню. Изменить это можно в настройках приложения.");
    question.dismiss();
    ASSERT_TRUE(waitFor([&] { return asked.isFinished(); }));
    // A dismissal gives an empty optional and not false, since false would end the program.
    EXPECT_EQ(asked.result(), std::nullopt);
    EXPECT_FALSE(question.isOpen());

    // Asking again after a dismissal must open a new question with a future of its own; the
    // earlier result must not leak into it.
    auto quit = question.ask();
    question.answer(false);
    ASSERT_TRUE(waitFor([&] { return quit.isFinished(); }));
    EXPECT_EQ(quit.result(), std::optional<bool>(false));
}
