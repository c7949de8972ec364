/*
 * Reads the app theme from the registry and sets two window attributes through the desktop window
 * manager: the dark title bar and the cloak. applySystemTheme joins the read, the decision of
 * darkTitleBarFor and the setter it is given.
 */
#include "host/win32/win32_title_bar.h"

#include "host/title_bar_theme.h"

#include <dwmapi.h>

namespace {

// Not in every SDK's headers; the value is fixed by the system.
constexpr DWORD kImmersiveDarkModeAttribute = 20;

}  // namespace

std::optional<std::uint32_t> readAppsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // RRF_RT_REG_DWORD makes the call fail for a value of another type, so `value` is used only
    // when a DWORD was read.
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

HRESULT setDarkTitleBar(HWND window, bool dark) {
    // The attribute is a four-byte BOOL; a C++ bool passed directly would have the wrong size.
    const BOOL value = dark ? TRUE : FALSE;
    return DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &value, sizeof(value));
}

std::optional<bool> applySystemTheme(HWND window, DarkTitleBarSetter setDark) {
    const std::optional<bool> dark = darkTitleBarFor(readAppsUseLightTheme());
    // The setter's result does not affect the returned mode, which is the one picked from the
    // theme.
    if (dark) setDark(window, *dark);
    return dark;
}

HRESULT setCloaked(HWND window, bool cloaked) {
    const BOOL value = cloaked ? TRUE : FALSE;
    return DwmSetWindowAttribute(window, DWMWA_CLOAK, &value, sizeof(value));
}
