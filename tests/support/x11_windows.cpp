/*
 * Finds windows by walking the whole window tree from the root and comparing title and, when
 * given, process id, then sends the match synthetic events or the focus. Each public function
 * opens its own display connection and closes it before returning, so no window id or other state
 * outlives a call. Events are only sent: a true result does not say that the program has acted on
 * them.
 */
#include "support/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <utility>

namespace x11 {
namespace {

// Prefers the UTF-8 property and falls back to the older window name when that is absent, empty or
// of another type. The length 1024 counts 32-bit units, so at most 4096 bytes of title are read.
QString titleOf(Display* display, Window window) {
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(count));
        XFree(data);
    }
    if (title.isEmpty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = QString::fromLocal8Bit(name);
            XFree(name);
        }
    }
    return title;
}

// The process that owns the window (its process-id property, an atom X11 names), 0 when the window does not say.
qint64 pidOf(Display* display, Window window) {
    Atom netPid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    qint64 pid = 0;
    if (XGetWindowProperty(display, window, netPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        // Xlib hands back format 32 data as an array of long, even where long has 64 bits, hence
        // the cast to unsigned long and not to a 32-bit type.
        if (format == 32 && count == 1) pid = static_cast<qint64>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

bool matches(Display* display, Window window, qint64 pid) { return pid == 0 || pidOf(display, window) == pid; }

// Visits a window before its children. A false from `visit` skips only that window's subtree; its
// siblings are still visited, so a search must itself remember that it has found its window.
void walk(Display* display, Window window, const std::function<bool(Window)>& visit) {
    if (!visit(window)) return;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) walk(display, children[i], visit);
    if (children) XFree(children);
}

// The first window of that title (and process) that is on screen: the program's other window of
// the same title (its 1×1 group leader) is never mapped.
Window shownWindow(Display* display, const QString& title, qint64 pid) {
    Window target = 0;
    walk(display, DefaultRootWindow(display), [&](Window w) {
        XWindowAttributes attributes{};
        // Testing `target` first keeps the first match and spares the later windows their server
        // queries. IsViewable also requires every ancestor to be mapped.
        if (!target && titleOf(display, w) == title && matches(display, w, pid) &&
            XGetWindowAttributes(display, w, &attributes) && attributes.map_state == IsViewable)
            target = w;
        return !target;
    });
    return target;
}

}  // namespace

// Goes through all depths, since a window manager may put a program's window inside a frame of its
// own. Unmapped windows count too, and equal titles are repeated.
QStringList windowTitles(qint64 pid) {
    QStringList titles;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return titles;
    walk(display, DefaultRootWindow(display), [&](Window w) {
        const QString title = titleOf(display, w);
        if (!title.isEmpty() && matches(display, w, pid)) titles << title;
        return true;
    });
    XCloseDisplay(display);
    return titles;
}

bool closeWindow(const QString& title, qint64 pid) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    Window target = 0;
    walk(display, DefaultRootWindow(display), [&](Window w) {
        // Unlike shownWindow(), this takes the first match whether or not it is mapped.
        if (!target && titleOf(display, w) == title && matches(display, w, pid)) target = w;
        return !target;
    });
    if (target) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window.
        XSendEvent(display, target, False, NoEventMask, &event);
        XFlush(display);
    }
    XCloseDisplay(display);
    return target != 0;
}

bool pressKey(const QString& title, qint64 pid, const QString& key) {
    unsigned int modifiers = 0;
    QString name = key;
    // Prefixes are stripped in this order, so a key with both is written "Shift+Ctrl+Tab".
    // "Shift+F10" gives ShiftMask and the name "F10".
    for (const auto& [prefix, mask] :
         {std::pair{QStringLiteral("Shift+"), ShiftMask}, std::pair{QStringLiteral("Ctrl+"), ControlMask}}) {
        if (name.startsWith(prefix)) {
            modifiers |= mask;
            name = name.mid(prefix.size());
        }
    }
    const KeySym symbol = XStringToKeysym(name.toLatin1().constData());
    if (symbol == NoSymbol) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Window target = shownWindow(display, title, pid);
    // Zero when the current keyboard mapping has no key for the symbol; nothing is sent then and
    // the result is false.
    const KeyCode code = XKeysymToKeycode(display, symbol);
    if (target && code) {
        // X answers a focus request for a window that is not viewable with an error, which is why
        // the target comes from shownWindow().
        XSetInputFocus(display, target, RevertToParent, CurrentTime);
        XEvent event{};
        event.xkey.display = display;
        event.xkey.window = target;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.state = modifiers;
        event.xkey.keycode = code;
        for (const int type : {KeyPress, KeyRelease}) {
            event.xkey.type = type;
            XSendEvent(display, target, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        }
        // Waits until the server has processed the requests, not until the program has handled the
        // key.
        XSync(display, False);
    }
    XCloseDisplay(display);
    return target && code;
}

bool focusElsewhere() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    // PointerRoot is a special value and not a window id, so no window has to be looked up or be
    // viewable here.
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

}  // namespace x11
