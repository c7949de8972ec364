#include "settings/settings_search.h"

#include <QSet>

#include <algorithm>

namespace {

QString normalForm(const QString& text) {
    QString out = text.toLower();
    out.replace(QChar(u'ё'), QChar(u'е'));
    return out;
}

QStringList termsOf(const QString& query) {
    QStringList terms;
    QString current;
    for (const QChar c : normalForm(query)) {
        if (c.isSpace()) {
            if (!current.isEmpty()) terms.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty()) terms.append(current);
    return terms;
}

// The cost of one entry, or none when a term is missing.
std::optional<int> scoreOf(const SettingsEntry& entry, const QStringList& terms) {
    const QString title = normalForm(entry.title);
    const QString rest =
        normalForm(entry.path.value_or(QString())) + u' ' + normalForm(entry.subtitle.value_or(QString()));
    int score = 0;
    for (const QString& term : terms) {
        if (title.startsWith(term) || title.contains(u' ' + term)) continue;
        if (title.contains(term))
            score += 1;
        else if (rest.contains(term))
            score += 3;
        else
            return std::nullopt;
    }
    if (entry.path) score += 1;
    return score;
}

}  // namespace

QList<SettingsEntry> searchSettings(const QList<SettingsEntry>& entries, const QString& query) {
    const QStringList terms = termsOf(query);
    if (terms.isEmpty()) return {};
    struct Hit {
        int score;
        qsizetype index;
    };
    QList<Hit> hits;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (const std::optional<int> score = scoreOf(entries[i], terms)) hits.append({*score, i});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.score < b.score; });
    QList<SettingsEntry> result;
    QSet<QString> seen;
    for (const Hit& hit : hits) {
        const SettingsEntry& entry = entries[hit.index];
        const QString key = entry.route + u'|' + entry.title;
        if (seen.contains(key)) continue;
        seen.insert(key);
        result.append(entry);
    }
    return result;
}
