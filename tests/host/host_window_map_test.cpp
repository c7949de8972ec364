// The program's window as an X server sees it being opened: where it is mapped and that nothing
// of it reaches the screen before the engine's first frame. The program runs on an X server of
// this test's own, so that no other test's windows share the screen.
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>

#include <cstdint>
#include <optional>

namespace {

using namespace programrun;

// An Xvfb of its own; the display name once it is ready.
class PrivateXServer {
public:
    PrivateXServer() {
        _server.setProgram(QStringLiteral("Xvfb"));
        // The server writes its display number to descriptor 1 once it accepts connections.
        _server.setArguments({"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
        _server.start();
        if (!_server.waitForStarted(5000)) return;
        QByteArray number;
        QElapsedTimer waited;
        waited.start();
        while (!number.contains('\n') && waited.elapsed() < 20000 && _server.state() == QProcess::Running) {
            _server.waitForReadyRead(200);
            number += _server.readAllStandardOutput();
        }
        if (number.contains('\n')) _display = ":" + QString::fromLatin1(number.trimmed());
    }
    ~PrivateXServer() {
        _server.terminate();
        _server.waitForFinished(5000);
    }
    QString display() const { return _display; }

private:
    QProcess _server;
    QString _display;
};

std::optional<long> pidOf(Display* display, Window window) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<long> pid;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (count == 1) pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

QString nameOf(Display* display, Window window) {
    char* name = nullptr;
    QString result;
    if (XFetchName(display, window, &name) && name) {
        result = QString::fromLocal8Bit(name);
        XFree(name);
    }
    return result;
}

enum class ScreenArea { underlay, uniform, drawn };

// What the screen shows in `rect`: still the test's underlay, one colour of something else
// (an empty window), or a drawn picture.
ScreenArea screenAreaAt(Display* display, int x, int y, int width, int height, unsigned long underlay,
                        unsigned long* uniformColour) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
    if (!image) return ScreenArea::underlay;
    const unsigned long first = XGetPixel(image, 0, 0) & 0xFFFFFF;
    bool uniform = true;
    for (int row = 0; row < height && uniform; row += 3)
        for (int column = 0; column < width && uniform; column += 3)
            uniform = (XGetPixel(image, column, row) & 0xFFFFFF) == first;
    XDestroyImage(image);
    if (!uniform) return ScreenArea::drawn;
    if (first == (underlay & 0xFFFFFF)) return ScreenArea::underlay;
    *uniformColour = first;
    return ScreenArea::uniform;
}

}  // namespace

TEST(HostWindowMap, MapsAt10x10With1280x720AndShowsNothingBeforeItsFirstFrame) {
    PrivateXServer server;
    ASSERT_FALSE(server.display().isEmpty()) << "Xvfb did not start";
    Display* display = XOpenDisplay(server.display().toLatin1().constData());
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);

    // A screen-filling window in a colour the program never uses: until the program draws,
    // the screen under its window keeps showing it (the X server paints no window background).
    const unsigned long underlay = 0xFF00FF;
    const Window below = XCreateSimpleWindow(display, root, 0, 0, 1600, 1000, 0, 0, underlay);
    XMapWindow(display, below);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    QTemporaryDir home;
    QProcessEnvironment env = environment(home.path(), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), server.display());
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(binPath(QStringLiteral("tarvolt_mesh")), {});
    ASSERT_TRUE(program.waitForStarted(5000)) << program.errorString().toStdString();
    const long pid = long(program.processId());

    std::optional<XWindowAttributes> mapped;
    int underlaySamples = 0;
    bool drawn = false;
    std::optional<unsigned long> emptyColour;
    QElapsedTimer waited;
    waited.start();
    while (!drawn && !emptyColour && waited.elapsed() < 60000 && program.state() == QProcess::Running) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || mapped) continue;
            const Window window = event.xmap.window;
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, window, &attributes)) continue;
            if (pidOf(display, window) != pid || nameOf(display, window) != "Tarvolt Mesh" || attributes.width <= 1)
                continue;
            mapped = attributes;
        }
        if (!mapped) {
            QThread::msleep(5);
            continue;
        }
        unsigned long colour = 0;
        switch (screenAreaAt(display, 10, 10, 1280, 720, underlay, &colour)) {
            case ScreenArea::underlay:
                ++underlaySamples;
                break;
            case ScreenArea::uniform:
                emptyColour = colour;
                break;
            case ScreenArea::drawn:
                drawn = true;
                break;
        }
    }
    RecordProperty("underlay_samples_after_map", underlaySamples);

    ASSERT_TRUE(mapped) << "the window was never mapped; stderr: " << program.readAllStandardError().toStdString();
    EXPECT_EQ(mapped->x, 10);
    EXPECT_EQ(mapped->y, 10);
    EXPECT_EQ(mapped->width, 1280);
    EXPECT_EQ(mapped->height, 720);
    EXPECT_FALSE(emptyColour) << "an empty window (colour #" << std::hex << emptyColour.value_or(0)
                              << ") was on the screen before the first frame";
    EXPECT_TRUE(drawn) << "no frame was drawn";

    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    XCloseDisplay(display);
}
