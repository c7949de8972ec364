#pragma once

// Where the program's window goes: its place in logical pixels and the arithmetic that turns it
// into a monitor's physical pixels. Plain C++: the Windows layer and the tests share it.

#include <string_view>

struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// The title and the logical rectangle the program's window opens with.
inline constexpr std::string_view kHostWindowTitle = "Tarvolt Mesh";
inline constexpr WindowRect kHostWindowRect{10, 10, 1280, 720};

// The DPI at which one logical pixel is one physical pixel.
inline constexpr unsigned kBaseDpi = 96;

// `logical` on a monitor of `dpi`: every value times dpi / 96, truncated towards zero
// (96 → as is, 120 → ×1.25, 144 → ×1.5). A DPI of 0 (the monitor could not tell) counts as 96,
// so a failed lookup never makes a window of no size.
WindowRect scaledWindowRect(const WindowRect& logical, unsigned dpi);
