/*
 * Runs a window's start steps through replaceable calls: placing, theming and cloaking before the
 * first frame, uncloaking after it.
 */
#include "host/win32/win32_host_window.h"

HostWindowStart prepareHostWindow(HWND window, const WindowRect& logical, const HostWindowCalls& calls) {
    HostWindowStart start;
    start.placed = placeWindow(window, logical, calls.dpiOf);
    start.dark = applySystemTheme(window, calls.setDark);
    start.cloaked = SUCCEEDED(calls.setCloaked(window, true));
    return start;
}

bool revealHostWindow(HWND window, const HostWindowCalls& calls) { return SUCCEEDED(calls.setCloaked(window, false)); }
