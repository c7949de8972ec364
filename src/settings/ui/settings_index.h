// The index of every searchable setting: the settings pages, the controls of the application page
// and every field of the radio's configuration sections.
#pragma once

#include "config/field_shape.h"
#include "settings/settings_search.h"
#include "settings/settings_search_index.h"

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

// The 32 settings pages in index order (title and route id, no breadcrumb).
QList<SettingsEntry> pageEntries();
// The controls of the pages that are searchable on their own (the application page's 5).
QList<SettingsEntry> appEntries();
// The 23 radio configuration pages in the order of their routes, with the titles and field
// builders of their pages.
const QList<IndexedSection>& sections();
// The entries of one section's fields: label, the section's title (with " › " + group), help.
// Fields that a value would hide are indexed too.
QList<SettingsEntry> fieldEntries(const IndexedSection& section);
// Pages, application controls, then the fields of every section in order.
QList<SettingsEntry> build();
// Starts building the index of the run on a worker thread, once per run, so that the first key
// typed into the search finds it made.
void prepareAhead();

}  // namespace settingsindex

// The index of the run, ready for the search: built by the first call (thread-safe) and never
// again. It does not depend on the radio: every section is indexed as a device with every
// capability shows it.
const SettingsSearchIndex& settingsSearchIndex();
// Its entries.
const QList<SettingsEntry>& settingsIndex();
