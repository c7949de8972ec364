/*
 * Places a window in physical pixels: the logical origin picks a monitor, its DPI scales the
 * rectangle and SetWindowPos applies it. A later DPI change skips that arithmetic and takes the
 * system's rectangle as it comes.
 */
#include "host/win32/win32_window_placement.h"

#include <shellscalingapi.h>

unsigned monitorDpi(HMONITOR monitor) {
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (!monitor || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY))) return 0;
    // For the effective DPI both axes have the same value, so one is enough.
    return dpiX;
}

WindowRect physicalWindowRect(const WindowRect& logical, MonitorDpiLookup dpiOf) {
    const HMONITOR monitor = MonitorFromPoint(POINT{logical.x, logical.y}, MONITOR_DEFAULTTONEAREST);
    // At 144 DPI the rectangle {10, 10, 1280, 720} becomes {15, 15, 1920, 1080}; a DPI of 0 leaves
    // it unscaled.
    return scaledWindowRect(logical, dpiOf(monitor));
}

bool placeWindow(HWND window, const WindowRect& logical, MonitorDpiLookup dpiOf) {
    const WindowRect physical = physicalWindowRect(logical, dpiOf);
    // SWP_NOZORDER makes the system ignore the null insert-after handle.
    return SetWindowPos(window, nullptr, physical.x, physical.y, physical.width, physical.height,
                        SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER) != FALSE;
}

bool followDpiChange(HWND window, const RECT& suggested) {
    return SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                        suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}
