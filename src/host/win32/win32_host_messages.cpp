/*
 * Maps three window messages to their reactions; the result tells whether the message was one of
 * them, not whether the reaction succeeded.
 */
#include "host/win32/win32_host_messages.h"

#include "host/win32/win32_window_placement.h"

bool handleHostMessage(HWND window, UINT message, WPARAM, LPARAM lParam, const HostMessageHooks& hooks) {
    switch (message) {
        case WM_DPICHANGED:
            // For this message lParam holds a pointer to the suggested RECT.
            if (lParam) followDpiChange(window, *reinterpret_cast<const RECT*>(lParam));
            return true;
        case WM_DWMCOLORIZATIONCOLORCHANGED:
            applySystemTheme(window, hooks.setDark);
            return true;
        case WM_FONTCHANGE:
            if (hooks.reloadFonts) hooks.reloadFonts();
            return true;
        default:
            return false;
    }
}
