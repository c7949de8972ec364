#include "kit/color_scheme.h"

#include "kit/hct.h"
#include "kit/tonal_palette.h"

#include <QHash>
#include <QMutex>

#include <cmath>

namespace {

QColor c(const TonalPalette& palette, double tone) { return QColor::fromRgb(palette.tone(tone)); }

// The primary palette of a seed, and the tone of its container.
TonalPalette primaryOf(const Hct& source) { return TonalPalette{source.hue, 36.0}; }
double primaryContainerTone(bool dark) { return dark ? 30 : 90; }

ColorScheme makeColorScheme(QColor seed, bool dark, bool black) {
    const Hct source = Hct::fromArgb(seed.rgb());
    const TonalPalette primary = primaryOf(source);
    const TonalPalette secondary{source.hue, 16.0};
    const TonalPalette tertiary{std::fmod(source.hue + 60.0, 360.0), 24.0};
    const TonalPalette neutral{source.hue, 6.0};
    const TonalPalette neutralVariant{source.hue, 8.0};
    const TonalPalette errorPalette{25.0, 84.0};

    // Tones of each role: light theme first, dark second.
    auto t = [dark](double light, double darkTone) { return dark ? darkTone : light; };

    ColorScheme s;
    s.dark = dark;
    s.primary = c(primary, t(40, 80));
    s.onPrimary = c(primary, t(100, 20));
    s.primaryContainer = c(primary, primaryContainerTone(dark));
    s.onPrimaryContainer = c(primary, t(30, 90));
    s.secondary = c(secondary, t(40, 80));
    s.onSecondary = c(secondary, t(100, 20));
    s.secondaryContainer = c(secondary, t(90, 30));
    s.onSecondaryContainer = c(secondary, t(30, 90));
    s.tertiary = c(tertiary, t(40, 80));
    s.onTertiary = c(tertiary, t(100, 20));
    s.tertiaryContainer = c(tertiary, t(90, 30));
    s.onTertiaryContainer = c(tertiary, t(30, 90));
    s.error = c(errorPalette, t(40, 80));
    s.onError = c(errorPalette, t(100, 20));
    s.errorContainer = c(errorPalette, t(90, 30));
    s.onErrorContainer = c(errorPalette, t(30, 90));
    s.surface = c(neutral, t(98, 6));
    s.onSurface = c(neutral, t(10, 90));
    s.onSurfaceVariant = c(neutralVariant, t(30, 80));
    s.surfaceDim = c(neutral, t(87, 6));
    s.surfaceBright = c(neutral, t(98, 24));
    s.surfaceContainerLowest = c(neutral, t(100, 4));
    s.surfaceContainerLow = c(neutral, t(96, 10));
    s.surfaceContainer = c(neutral, t(94, 12));
    s.surfaceContainerHigh = c(neutral, t(92, 17));
    s.surfaceContainerHighest = c(neutral, t(90, 22));
    s.outline = c(neutralVariant, t(50, 60));
    s.outlineVariant = c(neutralVariant, t(80, 30));
    s.inverseSurface = c(neutral, t(20, 90));
    s.inverseOnSurface = c(neutral, t(95, 20));
    s.inversePrimary = c(primary, t(80, 40));
    s.background = s.surface;
    s.bar = s.surfaceContainer;

    if (dark && black) {
        const QColor pure(0, 0, 0);
        s.surface = pure;
        s.surfaceDim = pure;
        s.surfaceContainerLowest = pure;
        s.surfaceContainerLow = QColor(0x0E, 0x0E, 0x0E);
        s.surfaceContainer = QColor(0x14, 0x14, 0x14);
        s.surfaceContainerHigh = QColor(0x1B, 0x1B, 0x1B);
        s.surfaceContainerHighest = QColor(0x24, 0x24, 0x24);
        s.surfaceBright = QColor(0x2A, 0x2A, 0x2A);
        s.background = pure;
        s.bar = pure;
    }
    return s;
}

// The schemes made so far, by seed and variant: a theme asks for the same few again (and the
// start makes its first one ahead, off the window's thread). Any thread may ask.
QMutex _madeLock;
QHash<quint64, ColorScheme> _made;

}  // namespace

ColorScheme buildColorScheme(QColor seed, bool dark, bool black) {
    const quint64 key = (quint64(seed.rgb()) << 2) | (dark ? 2u : 0u) | (black ? 1u : 0u);
    {
        const QMutexLocker locker(&_madeLock);
        const auto found = _made.constFind(key);
        if (found != _made.constEnd()) return *found;
    }
    const ColorScheme made = makeColorScheme(seed, dark, black);
    const QMutexLocker locker(&_madeLock);
    // Only a few seeds are ever in use; a long run of picks starts afresh.
    if (_made.size() >= 32) _made.clear();
    _made.insert(key, made);
    return made;
}

QColor mentionBubble(QColor seed, bool dark) {
    // The primary container of the seed's scheme, without the rest of the scheme.
    return c(primaryOf(Hct::fromArgb(seed.rgb())), primaryContainerTone(dark));
}
