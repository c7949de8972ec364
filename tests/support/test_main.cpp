// Test main: GoogleTest on a Qt application object so that event loops, timers and
// sockets work in every test. GUI tests get a QApplication (widgets, charts, windows).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#ifdef TARVOLT_TEST_GUI
#include <QApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#ifdef TARVOLT_TEST_GUI
namespace {

// Every GUI test program draws on an X server of its own. Programs that share one display fight
// over its keyboard focus and pointer (Xvfb has no window manager to arbitrate), so a test that
// presses keys or moves the pointer could see another program's window take them.
// TARVOLT_TEST_DISPLAY=inherit keeps the display the program was given; the programs and test
// re-runs started from here inherit the own display that way.
class OwnDisplay {
public:
    OwnDisplay() {
        if (qEnvironmentVariable("TARVOLT_TEST_DISPLAY") == QLatin1String("inherit")) return;
        // The display number is chosen here, from a range of its own and starting at one that
        // depends on the process. Left to choose, each server walks up from :0 and waits seconds
        // whenever another one is taking the same number: eight test programs started at once
        // (as ctest starts them) walked longer than the wait for the server allows. A number
        // another server holds ends this one at once, and the next number is tried.
        std::string number;
        for (int attempt = 0; attempt < 40 && number.empty(); ++attempt)
            number = start(firstDisplay + (int(getpid()) * 13 + attempt * 101) % displays);
        if (number.empty()) {
            fail("Xvfb did not start (is it installed? scripts/setup installs it)");
            return;
        }
        qputenv("DISPLAY", QByteArray(":") + QByteArray::fromStdString(number));
        qputenv("TARVOLT_TEST_DISPLAY", "inherit");
    }
    ~OwnDisplay() {
        if (server_ <= 0) return;
        kill(server_, SIGTERM);
        // A server that has not gone after five seconds is killed: the test is over and its
        // result must not wait on the display.
        for (int waited = 0; waited < 500; ++waited) {
            if (waitpid(server_, nullptr, WNOHANG) == server_) return;
            usleep(10000);
        }
        kill(server_, SIGKILL);
        waitpid(server_, nullptr, 0);
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

private:
    static constexpr int firstDisplay = 100;
    static constexpr int displays = 9000;

    // Starts a server on that display; its number once it is ready, nothing when it did not start.
    std::string start(int display) {
        int ready[2];
        if (pipe(ready) != 0) return {};
        const pid_t server = fork();
        if (server < 0) {
            close(ready[0]);
            close(ready[1]);
            return {};
        }
        if (server == 0) {
            close(ready[0]);
            // The server ends with this program, however it ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const std::string name = ":" + std::to_string(display);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        pollfd waiting{ready[0], POLLIN, 0};
        for (;;) {
            const int polled = poll(&waiting, 1, 30000);
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) break;
            char c = 0;
            const ssize_t got = read(ready[0], &c, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0 || c == '\n') break;
            number += c;
        }
        close(ready[0]);
        if (number.empty()) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
            return {};
        }
        server_ = server;
        return number;
    }

    void fail(const char* why) {
        std::fprintf(stderr, "test display: %s\n", why);
        qunsetenv("DISPLAY");
    }
    pid_t server_ = 0;
};

}  // namespace
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    // Where the built program and the sources are, for tests that start or read them.
    qputenv("TARVOLT_BIN_DIR", TARVOLT_BIN_DIR);
    qputenv("TARVOLT_SOURCE_DIR", TARVOLT_SOURCE_DIR);
    // Qt wants a private runtime folder: one in the build tree.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", TARVOLT_TEST_RUNTIME_DIR);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#ifndef TARVOLT_TEST_GUI
    // Plain tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
#ifdef TARVOLT_TEST_GUI
    const OwnDisplay display;
#endif
    TestApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Every case that ran was skipped (a tool or the display missing): ctest reports the run as
    // skipped (SKIP_RETURN_CODE), not as passed.
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (result == 0 && run.successful_test_count() == 0 && run.skipped_test_count() > 0) return 77;
    return result;
}
