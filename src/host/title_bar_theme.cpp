/*
 * Turns the optional registry number into an optional dark flag, so that "unknown" stays distinct
 * from "light".
 */
#include "host/title_bar_theme.h"

std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme) {
    if (!appsUseLightTheme) return std::nullopt;
    return *appsUseLightTheme == 0;
}
