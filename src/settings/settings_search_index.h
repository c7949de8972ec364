// The settings index made ready for the search: built once, then searched at every key.
#pragma once

#include "settings/settings_search.h"

#include <QList>
#include <QString>

// Every searchable entry with its texts already in the search's normal form (lower case, "ё" as
// "е"), so that a query costs only the comparisons. Ranking as `searchSettings` describes it.
class SettingsSearchIndex {
public:
    SettingsSearchIndex() = default;
    explicit SettingsSearchIndex(QList<SettingsEntry> entries);

    const QList<SettingsEntry>& entries() const { return _entries; }

    // The entries matching every word of the query, best first; equal costs in index order.
    QList<SettingsEntry> search(const QString& query) const;

private:
    // One bit for each letter of `text` (letters that share their low six bits share a bit too).
    static quint64 lettersOf(QStringView text);

    struct Prepared {
        QString title;        // normal form of the title
        QString rest;         // normal forms of the breadcrumb and the subtitle, a space between
        quint64 letters = 0;  // lettersOf(title + rest): a word with a letter outside it is not there
        int same = 0;         // the first entry of the index with the same route and title
        bool nested = false;
    };

    QList<SettingsEntry> _entries;
    QList<Prepared> _prepared;
};
