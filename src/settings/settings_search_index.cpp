#include "settings/settings_search_index.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

QString normalForm(const QString& text) {
    QString out = text.toLower();
    out.replace(QChar(u'ё'), QChar(u'е'));
    // A non-breaking hyphen (U+2011), drawn like the typed one, is found as typed.
    out.replace(QChar(0x2011), QChar(u'-'));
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

// One word of the query, and the same word after a space: how it begins a later word of a title.
struct Term {
    QString word;
    QString wordStart;
    quint64 letters = 0;
};

}  // namespace

quint64 SettingsSearchIndex::lettersOf(QStringView text) {
    quint64 letters = 0;
    for (const QChar c : text) letters |= quint64(1) << (c.unicode() & 63);
    return letters;
}

SettingsSearchIndex::SettingsSearchIndex(QList<SettingsEntry> entries) : _entries(std::move(entries)) {
    _prepared.reserve(_entries.size());
    QHash<QString, int> firstOf;
    firstOf.reserve(_entries.size());
    for (int i = 0; i < _entries.size(); ++i) {
        const SettingsEntry& entry = _entries.at(i);
        Prepared prepared;
        prepared.title = normalForm(entry.title);
        prepared.rest =
            normalForm(entry.path.value_or(QString())) + u' ' + normalForm(entry.subtitle.value_or(QString()));
        prepared.letters = lettersOf(prepared.title) | lettersOf(prepared.rest);
        const QString key = entry.route + u'|' + entry.title;
        const auto first = firstOf.constFind(key);
        prepared.same = first == firstOf.cend() ? i : *first;
        if (first == firstOf.cend()) firstOf.insert(key, i);
        prepared.nested = entry.path.has_value();
        _prepared.append(std::move(prepared));
    }
}

QList<SettingsEntry> SettingsSearchIndex::search(const QString& query) const {
    const QStringList words = termsOf(query);
    if (words.isEmpty()) return {};
    std::vector<Term> terms;
    terms.reserve(words.size());
    for (const QString& word : words) terms.push_back({word, u' ' + word, lettersOf(word)});

    struct Hit {
        int score;
        int index;
    };
    std::vector<Hit> hits;
    for (int i = 0; i < _prepared.size(); ++i) {
        const Prepared& entry = _prepared.at(i);
        std::optional<int> score = entry.nested ? 1 : 0;
        for (const Term& term : terms) {
            // Most entries lack a letter of the word: they are passed over without a look at
            // their texts.
            if (term.letters & ~entry.letters) {
                score.reset();
                break;
            }
            // The title is looked through once for the word: where it first stands, and from there
            // on whether it begins a later word.
            const qsizetype at = entry.title.indexOf(term.word);
            if (at == 0 || (at > 0 && entry.title.indexOf(term.wordStart, at - 1) >= 0)) continue;
            if (at > 0) {
                *score += 1;
            } else if (entry.rest.contains(term.word)) {
                *score += 3;
            } else {
                score.reset();
                break;
            }
        }
        if (score) hits.push_back({*score, i});
    }
    // Equal costs keep the index order: the index breaks every tie, whatever the sort.
    std::sort(hits.begin(), hits.end(),
              [](const Hit& a, const Hit& b) { return a.score != b.score ? a.score < b.score : a.index < b.index; });

    QList<SettingsEntry> result;
    result.reserve(qsizetype(hits.size()));
    std::vector<bool> shown(size_t(_prepared.size()), false);
    for (const Hit& hit : hits) {
        const int same = _prepared.at(hit.index).same;
        if (shown[size_t(same)]) continue;
        shown[size_t(same)] = true;
        result.append(_entries.at(hit.index));
    }
    return result;
}
