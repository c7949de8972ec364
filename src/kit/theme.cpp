#include "kit/theme.h"

#include "kit/kit_services.h"

#include <QJSEngine>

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
    emit changed();
}
