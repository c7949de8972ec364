#pragma once

// The program's native top-level window between its making and its first frame: the toolkit
// makes it, the Windows layer places it by the monitor's DPI, sets its title bar by the app theme
// and keeps it cloaked (present, but not drawn) until the engine has drawn its first frame.

#include "host/win32/win32_title_bar.h"
#include "host/win32/win32_window_placement.h"
#include "host/window_placement.h"

#include <optional>

#include <windows.h>

// The system calls of the start sequence; tests put their own in.
struct HostWindowCalls {
    MonitorDpiLookup dpiOf = monitorDpi;
    DarkTitleBarSetter setDark = setDarkTitleBar;
    HRESULT (*setCloaked)(HWND window, bool cloaked) = ::setCloaked;
};

struct HostWindowStart {
    bool placed = false;       // the window is at its scaled rectangle
    std::optional<bool> dark;  // the title bar mode set, none when the theme could not be read
    bool cloaked = false;      // the desktop window manager took the cloak
};

// Places `window` at `logical` scaled by its monitor's DPI (without showing it), applies the
// system's app theme to its title bar and cloaks it. Every step runs whatever the others gave.
HostWindowStart prepareHostWindow(HWND window, const WindowRect& logical, const HostWindowCalls& calls = {});

// The first frame is drawn: the window is uncloaked. False when the system refused.
bool revealHostWindow(HWND window, const HostWindowCalls& calls = {});
