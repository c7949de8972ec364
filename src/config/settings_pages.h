// The one list of settings pages: the settings tree, the routes under "/settings", the settings
// index and the radio configuration section pages are all made from it. A new page or section is
// one row of settings_pages.cpp.
#pragma once

#include "config/settings_page_entry.h"

#include <QList>
#include <QString>

namespace settingspages {

// The 32 settings pages in the order of the settings tree (card by card). Made once, on first use.
const QList<SettingsPageEntry>& all();
// The page of a route id ("lora"), or null.
const SettingsPageEntry* byRoute(const QString& routeId);
// The pages in the order of their routes (routeAt).
QList<const SettingsPageEntry*> inRouteOrder();
// The pages in the order of the settings index (searchAt).
QList<const SettingsPageEntry*> inSearchOrder();

}  // namespace settingspages

namespace configsections {

// The 23 radio configuration sections: the eight radio sections, then the fifteen modules
// (listAt).
const QList<ConfigSectionSpec>& all();
// The section of a route id, or null.
const ConfigSectionSpec* byRoute(const QString& routeId);
// The section stored under a name ("cannedMessage") as a module section or as a radio section.
const ConfigSectionSpec* byKey(const QString& key, bool module);
// The group title after whose card the position page shows the fixed position card.
QString fixedPositionGroup();

}  // namespace configsections
