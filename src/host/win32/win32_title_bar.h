#pragma once

// The title bar follows the system's app theme, and the window stays cloaked (present but not
// drawn by the desktop window manager) until its first frame.

#include <cstdint>
#include <optional>

#include <windows.h>

// HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize "AppsUseLightTheme" as a
// 32-bit value; nullopt when it is missing or of another type.
std::optional<std::uint32_t> readAppsUseLightTheme();

// Sets the immersive dark-mode attribute of `window` (desktop window manager attribute 20).
using DarkTitleBarSetter = HRESULT (*)(HWND window, bool dark);
HRESULT setDarkTitleBar(HWND window, bool dark);

// Reads the value and sets the title bar mode that darkTitleBarFor (host/title_bar_theme.h) picks;
// leaves it as it is when the value cannot be read. Gives the mode set, if any.
std::optional<bool> applySystemTheme(HWND window, DarkTitleBarSetter setDark = setDarkTitleBar);

// Cloaks or uncloaks `window` (desktop window manager attribute DWMWA_CLOAK).
HRESULT setCloaked(HWND window, bool cloaked);
