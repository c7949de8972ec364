/*
 * Builds a whole index for one query and discards it afterwards.
 */
#include "settings/settings_search.h"

#include "settings/settings_search_index.h"

QList<SettingsEntry> searchSettings(const QList<SettingsEntry>& entries, const QString& query) {
    return SettingsSearchIndex(entries).search(query);
}
