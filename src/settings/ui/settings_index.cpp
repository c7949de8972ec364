#include "settings/ui/settings_index.h"

#include "config/settings_pages.h"

#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace {

// The capabilities the index builds every section with: a device that has everything, so that
// fields which depend on the device are all found.
DeviceCapabilities everyCapability() {
    DeviceCapabilities caps;
    caps.firmware = QStringLiteral("99.0.0");
    caps.hasEthernet = true;
    caps.hasWifi = true;
    caps.hwModel = 0;
    caps.primaryPublic = false;
    caps.role = 0;
    caps.xeddsa = true;
    return caps;
}

QList<IndexedSection> makeSections() {
    // The section pages in the order of their routes; their titles and fields are the pages' own.
    QList<IndexedSection> sections;
    for (const SettingsPageEntry* page : settingspages::inRouteOrder()) {
        if (!page->section) continue;
        const ConfigSectionSpec::Fields fields = page->section->fields;
        sections.append({page->routeId, page->section->title,
                         [fields] { return fields ? fields(everyCapability()) : FieldShapes{}; }});
    }
    return sections;
}

}  // namespace

namespace settingsindex {

QList<SettingsEntry> pageEntries() {
    QList<SettingsEntry> entries;
    for (const SettingsPageEntry* page : settingspages::inSearchOrder())
        entries.append({page->title, page->routeId, std::nullopt, std::nullopt});
    return entries;
}

QList<SettingsEntry> appEntries() {
    QList<SettingsEntry> entries;
    for (const SettingsPageEntry* page : settingspages::inSearchOrder()) {
        for (const SearchableControl& control : page->controls) {
            SettingsEntry entry{control.title, page->routeId, page->title, control.subtitle};
            if (control.group) entry.path = page->title + QStringLiteral(" › ") + *control.group;
            entries.append(entry);
        }
    }
    return entries;
}

const QList<IndexedSection>& sections() {
    static const QList<IndexedSection> all = makeSections();
    return all;
}

QList<SettingsEntry> fieldEntries(const IndexedSection& section) {
    QList<SettingsEntry> entries;
    for (const FieldShapePtr& field : section.fields()) {
        QString path = section.title;
        if (field->group()) path += QStringLiteral(" › ") + *field->group();
        entries.append({field->label(), section.route, path, field->help()});
    }
    return entries;
}

QList<SettingsEntry> build() {
    QList<SettingsEntry> entries = pageEntries();
    entries += appEntries();
    for (const IndexedSection& section : sections()) entries += fieldEntries(section);
    return entries;
}

void prepareAhead() {
    static std::atomic<bool> started = false;
    if (started.exchange(true)) return;
    // Runs on the global pool; a search that comes first waits for the same build.
    (void)QtConcurrent::run([] { settingsSearchIndex(); });
}

}  // namespace settingsindex

const SettingsSearchIndex& settingsSearchIndex() {
    static const SettingsSearchIndex index(settingsindex::build());
    return index;
}

const QList<SettingsEntry>& settingsIndex() { return settingsSearchIndex().entries(); }
