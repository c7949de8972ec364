#pragma once

#include <QColor>

// The colour roles of the program's theme, generated from one seed colour: the tonal-spot
// scheme of Material 3 (primary palette at chroma 36 on the seed's hue, secondary 16, tertiary
// 24 at the hue turned by 60°, neutrals 6 and 8, error from its own fixed palette).
struct ColorScheme {
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, onSurfaceVariant, surfaceDim, surfaceBright;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant;
    QColor inverseSurface, inverseOnSurface, inversePrimary;
    // Page background, app bar, navigation bar and rail.
    QColor background, bar;

    bool operator==(const ColorScheme& other) const = default;
};

// The scheme of `seed` for a light or dark theme. `black` (dark only) puts the surfaces on
// pure black for OLED screens.
ColorScheme buildColorScheme(QColor seed, bool dark, bool black = false);

// The bubble colour of a message that mentions the user: the primary container of the seed's
// scheme for that brightness.
QColor mentionBubble(QColor seed, bool dark);
