// Appearance choices kept in the settings by name: the theme ("app.theme"), the accent colour
// ("app.accent"), the colour that highlights mentions ("app.mentionColor") and the screen
// orientation ("app.orientation"). Parsing takes the exact stored name; anything else gives the
// default, so a damaged or foreign value never breaks the screens.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

enum class AppTheme { system, light, dark, black };

// `automatic` is stored as "auto".
enum class ScreenOrientation { automatic, portrait, landscape, portraitDown, landscapeDown };

// The stored name of a choice.
QString appThemeName(AppTheme theme);
QString screenOrientationName(ScreenOrientation orientation);

// The choice whose name equals the text exactly; `system` / `automatic` otherwise.
AppTheme parseAppTheme(const std::optional<QString>& text);
ScreenOrientation parseScreenOrientation(const std::optional<QString>& text);

// One of the seven accent colours (also used to highlight mentions).
struct Accent {
    QString key;    // stored name
    QString label;  // name shown in the choice
    quint32 color;  // ARGB

    bool operator==(const Accent& other) const = default;

    // The fixed list: teal, green, blue, indigo, purple, pink, orange.
    static const QList<Accent>& all();
};

// The accent whose key equals the text; teal otherwise.
Accent parseAccent(const std::optional<QString>& text);

// The mention colour: none for "off" (mentions not highlighted), the accent of that key, or green
// for anything else, an absent setting included.
std::optional<Accent> parseMentionColor(const std::optional<QString>& text);
