#pragma once

// What the Windows layer does with the messages of the program's top-level window, next to the
// UI toolkit's own handling.

#include "host/win32/win32_title_bar.h"

#include <functional>

#include <windows.h>

// Not in older SDK headers.
#ifndef WM_DWMCOLORIZATIONCOLORCHANGED
#define WM_DWMCOLORIZATIONCOLORCHANGED 0x0320
#endif

struct HostMessageHooks {
    std::function<void()> reloadFonts;  // the engine reloads the system fonts
    DarkTitleBarSetter setDark = setDarkTitleBar;
};

// WM_DPICHANGED → followDpiChange to the suggested rectangle; WM_DWMCOLORIZATIONCOLORCHANGED →
// applySystemTheme; WM_FONTCHANGE → hooks.reloadFonts. True when the message was one of these.
// The toolkit still sees every message afterwards.
bool handleHostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const HostMessageHooks& hooks);
