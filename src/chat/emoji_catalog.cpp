/*
 * Parses the emoji table into groups and entries, and answers lookups and word searches over them.
 * While parsing, each entry's names and keywords are broken into normalised words, kept in lists
 * parallel to the entries. A search breaks its query up by the same function, so both sides
 * compare in one form, and then ranks entries by how well their words fit. Results are indexes
 * into the entry list.
 */
#include "chat/emoji_catalog.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

struct EmojiGroupName {
    const char* unicodeName;
    const char* key;
    const char* title;
};

// The Unicode groups the picker knows, with their keys and Russian titles.
const EmojiGroupName emojiGroupNames[] = {
    {"Smileys & Emotion", "smileys", "Смайлики и эмоции"},
    {"People & Body", "people", "Люди и тело"},
    {"Animals & Nature", "animals", "Животные и природа"},
    {"Food & Drink", "food", "Еда и напитки"},
    {"Travel & Places", "travel", "Путешествия и места"},
    {"Activities", "activities", "Занятия"},
    {"Objects", "objects", "Предметы"},
    {"Symbols", "symbols", "Символы"},
    {"Flags", "flags", "Флаги"},
};

// The hyphen is not a separator, so a hyphenated word stays in one piece, in the table and in
// queries alike.
QStringList emojiWordsOf(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[\\s,.:;()«»\"!?]+"));
    return EmojiCatalog::searchForm(text).split(separators, Qt::SkipEmptyParts);
}

// How well one query word fits an entry's words: 0 equal, 1 a word's start, 2 inside a word.
std::optional<int> emojiWordFit(const QStringList& words, const QString& query) {
    // An equal word returns at once, as nothing beats 0. A word's start replaces an earlier 2, but
    // a match inside a word never replaces a 1: for the query "cat", "bobcat" gives 2 and a
    // following "category" improves it to 1.
    std::optional<int> best;
    for (const QString& word : words) {
        if (word == query) return 0;
        if (word.startsWith(query))
            best = 1;
        else if (!best && word.contains(query))
            best = 2;
    }
    return best;
}

}  // namespace

const EmojiCatalog& EmojiCatalog::builtIn() {
    // A static local is initialised once, even when several threads make the first call. If the
    // resource cannot be opened, the catalog is empty and its error text is empty too.
    static const EmojiCatalog catalog = [] {
        QFile file(QStringLiteral(":/emoji/emoji_table.tsv"));
        if (!file.open(QIODevice::ReadOnly)) return EmojiCatalog();
        return parse(QString::fromUtf8(file.readAll()));
    }();
    return catalog;
}

EmojiCatalog EmojiCatalog::parse(QStringView text) {
    EmojiCatalog catalog;
    // Builds a new catalog holding only the error, so the entries read before the bad line are
    // dropped.
    const auto fail = [](int line, const QString& why) {
        EmojiCatalog failed;
        failed._error = QStringLiteral("emoji table, line %1: %2").arg(line).arg(why);
        return failed;
    };
    int lineNumber = 0;
    for (QStringView line : text.split(QLatin1Char('\n'))) {
        // Blank lines are counted before they are skipped, so the number in an error matches the
        // table's text.
        ++lineNumber;
        if (line.isEmpty()) continue;
        if (line.startsWith(QLatin1Char('='))) {
            const QString name = line.mid(1).toString();
            const auto known =
                std::find_if(std::begin(emojiGroupNames), std::end(emojiGroupNames),
                             [&name](const EmojiGroupName& g) { return name == QLatin1String(g.unicodeName); });
            EmojiGroup group;
            group.unicodeName = name;
            // A group missing from the list above is still accepted: its lower-cased name becomes
            // the key and its own name the title.
            group.key = known != std::end(emojiGroupNames) ? QString::fromLatin1(known->key) : name.toLower();
            group.title = known != std::end(emojiGroupNames) ? QString::fromUtf8(known->title) : name;
            // Entries are appended in table order, so a group covers the indexes from first to
            // first + count - 1.
            group.first = int(catalog._entries.size());
            catalog._groups.append(group);
            continue;
        }
        if (catalog._groups.isEmpty()) return fail(lineNumber, QStringLiteral("an emoji before the first group"));
        const QList<QStringView> fields = line.split(QLatin1Char('\t'));
        // split() keeps empty fields, so an emoji without tones or a Russian name still yields
        // five.
        if (fields.size() != 5 || fields.at(0).isEmpty())
            return fail(lineNumber, QStringLiteral("expected five fields"));
        EmojiEntry entry;
        entry.emoji = fields.at(0).toString();
        entry.tones = fields.at(1).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!entry.tones.isEmpty() && entry.tones.size() != 5)
            return fail(lineNumber, QStringLiteral("expected five skin tones"));
        entry.name = fields.at(2).toString();
        entry.keywords = fields.at(3).toString().split(QLatin1Char('|'), Qt::SkipEmptyParts);
        entry.englishName = fields.at(4).toString();
        entry.group = int(catalog._groups.size()) - 1;
        ++catalog._groups.last().count;

        QStringList words = emojiWordsOf(entry.name);
        // Each keyword goes in whole and in words: in "big cat" the query "cat" would only be
        // found inside (2), while the separate word "cat" is equal (0).
        for (const QString& keyword : std::as_const(entry.keywords)) {
            words.append(searchForm(keyword));
            words.append(emojiWordsOf(keyword));
        }
        words.append(emojiWordsOf(entry.englishName));
        words.removeDuplicates();
        // _words, _names and _entries grow together, so one index serves all three; search()
        // relies on this.
        catalog._words.append(words);
        catalog._names.append(emojiWordsOf(entry.shownName()).join(QLatin1Char(' ')));
        catalog._entries.append(std::move(entry));
    }
    // A group without emoji has nothing to show.
    catalog._groups.removeIf([](const EmojiGroup& g) { return g.count == 0; });
    return catalog;
}

std::optional<int> EmojiCatalog::find(const QString& emoji) const {
    for (int i = 0; i < _entries.size(); ++i) {
        const EmojiEntry& entry = _entries.at(i);
        // A skin-tone variant gives the index of its base entry.
        if (entry.emoji == emoji || entry.tones.contains(emoji)) return i;
    }
    return std::nullopt;
}

QList<int> EmojiCatalog::search(const QString& query) const {
    const QStringList wanted = emojiWordsOf(query);
    // Without this, an empty query would match every entry, as the loop below would have no word
    // to reject one.
    if (wanted.isEmpty()) return {};
    const QString whole = wanted.join(QLatin1Char(' '));
    QList<std::pair<int, int>> found;  // (fit, index)
    for (int i = 0; i < _entries.size(); ++i) {
        // The emoji called just that comes before those that merely carry the words.
        int fit = _names.at(i) == whole ? -1 : 0;
        bool all = true;
        for (const QString& word : wanted) {
            const std::optional<int> f = emojiWordFit(_words.at(i), word);
            if (!f) {
                all = false;
                break;
            }
            // The fits add up and a lower sum is better: one equal word and one word start give 0
            // + 1 = 1, while an entry whose name is the whole query and whose words are all equal
            // gets -1.
            fit += *f;
        }
        if (all) found.append({fit, i});
    }
    // Only the fit is compared, so the sort must be stable to keep table order among equals.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<int> result;
    result.reserve(found.size());
    for (const auto& f : std::as_const(found)) result.append(f.second);
    return result;
}

QString EmojiCatalog::searchForm(const QString& text) {
    QString form = text.toLower();
    // Lower-casing comes first, so one replacement also covers the capital letter.
    form.replace(QChar(0x0451), QChar(0x0435));  // ё → е
    return form;
}
