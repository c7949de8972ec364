// The settings search: ranks the searchable settings entries against a query typed by the user.
#pragma once

#include <QList>
#include <QString>

#include <optional>

// One searchable entry of the settings index.
struct SettingsEntry {
    QString title;
    QString route;                // id of the settings page it opens
    std::optional<QString> path;  // breadcrumb; none for a top-level page
    std::optional<QString> subtitle;

    bool operator==(const SettingsEntry& other) const = default;
};

// The entries matching every word of the query, best first. Matching ignores case and treats "ё"
// as "е". A word that begins the title or a later word of it costs 0, one found elsewhere in the
// title 1, one found only in the breadcrumb or subtitle 3; an entry inside a page costs 1 more than
// the page itself. Equal costs keep the index order; an entry whose route and title appeared
// already is left out.
QList<SettingsEntry> searchSettings(const QList<SettingsEntry>& entries, const QString& query);
