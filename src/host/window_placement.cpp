#include "host/window_placement.h"

namespace {

int scaledByDpi(int value, unsigned dpi) {
    // Exact in double for every int and DPI; the cast truncates towards zero.
    return static_cast<int>(static_cast<double>(value) * dpi / kBaseDpi);
}

}  // namespace

WindowRect scaledWindowRect(const WindowRect& logical, unsigned dpi) {
    if (dpi == 0) dpi = kBaseDpi;
    return {scaledByDpi(logical.x, dpi), scaledByDpi(logical.y, dpi), scaledByDpi(logical.width, dpi),
            scaledByDpi(logical.height, dpi)};
}
