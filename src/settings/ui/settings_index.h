// The index of every searchable setting: the settings pages, the controls of the application page
// and every field of the radio's configuration sections.
#pragma once

#include "config/field_shape.h"
#include "settings/settings_search.h"

#include <QList>
#include <QString>

#include <functional>

// One radio configuration page as the index sees it: its route id, the title of its page and its
// fields as a device with every capability would show them.
struct IndexedSection {
    QString route;
    QString title;
    std::function<FieldShapes()> fields;
};

namespace settingsindex {

// The 32 settings pages in tree order (title and route id, no breadcrumb).
QList<SettingsEntry> pageEntries();
// The 5 controls of the application page that are searchable on their own.
QList<SettingsEntry> appEntries();
// The 23 radio configuration pages, in index order, with the titles and field builders of their
// pages (configsections).
const QList<IndexedSection>& sections();
// The entries of one section's fields: label, the section's title (with " › " + group), help.
// Fields that a value would hide are indexed too.
QList<SettingsEntry> fieldEntries(const IndexedSection& section);
// Pages, application controls, then the fields of every section in order.
QList<SettingsEntry> build();

}  // namespace settingsindex

// The index of the run: built by the first call (thread-safe) and never again.
const QList<SettingsEntry>& settingsIndex();
