#pragma once

#include "config/config_section_spec.h"

#include <QList>
#include <QString>

#include <optional>

// The cards of the settings tree, in their order.
enum class SettingsCard { application, radio, device, modules, maintenance, support };

// A control of a settings page that the settings search finds on its own.
struct SearchableControl {
    QString title;
    std::optional<QString> group;  // the card of the page it stands on
    std::optional<QString> subtitle;
};

// One settings page: its row in the settings tree, its route, its entries in the settings search
// and, for a radio configuration section, what its section page edits.
struct SettingsPageEntry {
    // The segment after "/settings/" ("canned-messages").
    QString routeId;
    // The title of its tree row, of its route and of its search entry.
    QString title;
    // The code point of its icon in the icon font.
    char16_t glyph = 0;
    SettingsCard card = SettingsCard::application;
    // The second line of its tree row; empty: none.
    QString subtitle;
    // The QML page that shows it ("ConfigSectionPage").
    QString screen;
    // Its place among the routes under "/settings" and among the pages of the settings index: the
    // lower first. The list spaces them by ten, so that a new page finds room between two.
    int routeAt = 0;
    int searchAt = 0;
    // Controls of the page that the search finds on their own.
    QList<SearchableControl> controls;
    // The radio configuration section it edits; none for the other pages.
    std::optional<ConfigSectionSpec> section;
};
