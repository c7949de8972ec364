#include "kit/theme.h"

#include "kit/kit.h"
#include "kit/kit_services.h"

#include <QJSEngine>

#include <cmath>

namespace {

// `color` laid over `background` at the share `alpha`, as an opaque colour of 8-bit channels (as
// the screens draw it).
QColor over(const QColor& color, double alpha, const QColor& background) {
    const auto mix = [alpha](int top, int under) { return int(std::lround(top * alpha + under * (1 - alpha))); };
    return QColor(mix(color.red(), background.red()), mix(color.green(), background.green()),
                  mix(color.blue(), background.blue()));
}

// The text colour laid over the card colour at the smallest share, from the usual 38 % of
// disabled controls up, that reads at 3:1 (with a little to spare) on every background disabled
// content is drawn on.
QColor disabledContentOf(const ColorScheme& scheme) {
    const QList<QColor> backgrounds = Theme::disabledBackgrounds(scheme);
    for (int percent = 38; percent < 100; ++percent) {
        const QColor candidate = over(scheme.onSurface, percent / 100.0, scheme.surfaceContainerLow);
        bool readable = true;
        for (const QColor& background : backgrounds)
            readable = readable && kit::contrastRatio(candidate, background) >= kit::largeContrast + 0.05;
        if (readable) return candidate;
    }
    return scheme.onSurface;
}

}  // namespace

Theme::Theme(QObject* parent) : QObject(parent) { _rebuild(); }

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    Theme* theme = &KitServices::current().theme();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void Theme::setChoice(AppTheme choice) {
    if (choice == _choice) return;
    _choice = choice;
    _rebuild();
}

void Theme::setSeed(const QColor& seed) {
    if (seed == _seed || !seed.isValid()) return;
    _seed = seed;
    _rebuild();
}

QColor Theme::defaultMentionSeed() {
    // The mention colour of an absent setting (green).
    return QColor::fromRgba(parseMentionColor(std::nullopt).value().color);
}

void Theme::setMentionSeed(const QColor& seed) {
    if (seed == _mentionSeed || !seed.isValid()) return;
    _mentionSeed = seed;
    _mentionBubble = ::mentionBubble(_mentionSeed, _scheme.dark);
    emit changed();
}

void Theme::setSystemDark(bool dark) {
    if (dark == _systemDark) return;
    _systemDark = dark;
    _rebuild();
}

void Theme::_rebuild() {
    bool dark = false;
    switch (_choice) {
        case AppTheme::system:
            dark = _systemDark;
            break;
        case AppTheme::light:
            dark = false;
            break;
        case AppTheme::dark:
        case AppTheme::black:
            dark = true;
            break;
    }
    const ColorScheme next = buildColorScheme(_seed, dark, _choice == AppTheme::black);
    if (next == _scheme && _mentionBubble.isValid()) return;
    _scheme = next;
    _mentionBubble = ::mentionBubble(_mentionSeed, _scheme.dark);
    _disabledContent = disabledContentOf(_scheme);
    emit changed();
}

QList<QColor> Theme::disabledBackgrounds(const ColorScheme& scheme) {
    return {scheme.surface,
            scheme.background,
            scheme.bar,
            scheme.surfaceContainerLowest,
            scheme.surfaceContainerLow,
            scheme.surfaceContainer,
            scheme.surfaceContainerHigh,
            scheme.surfaceContainerHighest,
            over(scheme.onSurface, 0.12, scheme.surfaceContainerLow),
            over(scheme.onSurface, 0.12, scheme.background)};
}
