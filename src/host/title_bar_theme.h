#pragma once

// The title bar follows the system's app theme: the registry value "AppsUseLightTheme" under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize. Plain C++: the Windows
// layer reads the value, this decides.

#include <cstdint>
#include <optional>

// The title bar mode for the value read: 0 → dark (true), any other value → light (false), no
// readable value → nullopt (the title bar is left as it is).
std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme);
