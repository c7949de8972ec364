/*
 * Translates appearance choices to and from their stored names. Themes and orientations use name
 * tables indexed by the enum value, while accents are looked up by key in one fixed list. Each
 * parser accepts an absent value and picks its own default.
 */
#include "settings/appearance.h"

#include <array>

namespace {

// The position of a name is its enum value, so both tables must keep the order of their enums.
// Renaming an entry makes values already stored fall back to the default.
constexpr std::array themeNames{u"system", u"light", u"dark", u"black"};
constexpr std::array orientationNames{u"auto", u"portrait", u"landscape", u"portraitDown", u"landscapeDown"};

template <typename Enum, typename Names>
Enum parseByName(const std::optional<QString>& text, const Names& names, Enum fallback) {
    if (!text) return fallback;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The comparison is case-sensitive: "dark" is index 2 and gives AppTheme::dark, but "Dark"
        // gives the fallback.
        if (*text == QStringView(names[i])) return static_cast<Enum>(i);
    }
    return fallback;
}

// Absent and unknown keys both give none, leaving the default to the caller.
std::optional<Accent> accentOf(const std::optional<QString>& key) {
    if (!key) return std::nullopt;
    for (const Accent& accent : Accent::all()) {
        if (accent.key == *key) return accent;
    }
    return std::nullopt;
}

}  // namespace

QString appThemeName(AppTheme theme) { return QString::fromUtf16(themeNames[static_cast<std::size_t>(theme)]); }

QString screenOrientationName(ScreenOrientation orientation) {
    return QString::fromUtf16(orientationNames[static_cast<std::size_t>(orientation)]);
}

AppTheme parseAppTheme(const std::optional<QString>& text) { return parseByName(text, themeNames, AppTheme::system); }

ScreenOrientation parseScreenOrientation(const std::optional<QString>& text) {
    return parseByName(text, orientationNames, ScreenOrientation::automatic);
}

const QList<Accent>& Accent::all() {
    static const QList<Accent> accents{
        {QStringLiteral("teal"), QStringLiteral("Бирюзовый"), 0xFF2E9E8F},
        {QStringLiteral("green"), QStringLiteral("Зелёный"), 0xFF22C55E},
        {QStringLiteral("blue"), QStringLiteral("Синий"), 0xFF3B82F6},
        {QStringLiteral("indigo"), QStringLiteral("Индиго"), 0xFF5C6BC0},
        {QStringLiteral("purple"), QStringLiteral("Фиолетовый"), 0xFF8E5CC4},
        {QStringLiteral("pink"), QStringLiteral("Розовый"), 0xFFD2508A},
        {QStringLiteral("orange"), QStringLiteral("Оранжевый"), 0xFFE67E22},
    };
    return accents;
}

// The default is the list's first entry, so reordering the accents would change it.
Accent parseAccent(const std::optional<QString>& text) { return accentOf(text).value_or(Accent::all().front()); }

std::optional<Accent> parseMentionColor(const std::optional<QString>& text) {
    // Must be tested before the lookup: "off" is no accent key and would otherwise turn into the
    // default colour.
    if (text && *text == QLatin1String("off")) return std::nullopt;
    return accentOf(text).value_or(Accent::all()[1]);
}
