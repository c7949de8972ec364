#pragma once

// The program's window on the monitor it opens on, in that monitor's physical pixels, and its
// move when it goes to a monitor of another DPI.

#include "host/window_placement.h"

#include <windows.h>

// The effective DPI of a monitor (0 when the system cannot tell).
using MonitorDpiLookup = unsigned (*)(HMONITOR monitor);
unsigned monitorDpi(HMONITOR monitor);

// `logical` in physical pixels of the monitor nearest to its unscaled origin.
WindowRect physicalWindowRect(const WindowRect& logical, MonitorDpiLookup dpiOf = monitorDpi);

// Moves and sizes `window` to physicalWindowRect(logical) without showing, activating or
// raising it. False when the system refused.
bool placeWindow(HWND window, const WindowRect& logical, MonitorDpiLookup dpiOf = monitorDpi);

// WM_DPICHANGED: moves and sizes `window` to the rectangle the system suggests (the message's
// lParam), keeping its Z order and without activating it.
bool followDpiChange(HWND window, const RECT& suggested);
