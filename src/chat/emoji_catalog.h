// The emoji the picker offers: every fully-qualified emoji of the Unicode emoji list in its
// groups and order, each with its skin-tone variants and its Russian name and search keywords.
// The table is made from the packaged Unicode and CLDR data when the program is built and
// compiled in; nothing is read from elsewhere at run time.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

struct EmojiEntry {
    QString emoji;
    // The five variants from the lightest to the darkest skin tone; empty when it has none.
    QStringList tones;
    // The Russian name; empty for emoji newer than the annotations.
    QString name;
    QStringList keywords;  // Russian
    QString englishName;
    int group = 0;

    // The name shown for the emoji: the Russian one, else the English one.
    const QString& shownName() const { return name.isEmpty() ? englishName : name; }
};

struct EmojiGroup {
    QString key;          // "smileys", "people", "animals", "food", "travel", "activities",
                          // "objects", "symbols", "flags"
    QString unicodeName;  // as in the Unicode list ("Smileys & Emotion")
    QString title;        // Russian
    int first = 0;        // index of its first entry
    int count = 0;
};

class EmojiCatalog {
public:
    // The table compiled into the program, read once.
    static const EmojiCatalog& builtIn();
    // A table in the generated form: "=<group>" lines, then one line per emoji with its
    // tab-separated emoji, skin tones (blank-separated), name, keywords ("|"-separated) and
    // English name. A malformed line makes the whole table empty, with `error` telling where.
    static EmojiCatalog parse(QStringView text);

    const QList<EmojiGroup>& groups() const { return _groups; }
    const QList<EmojiEntry>& entries() const { return _entries; }
    const QString& error() const { return _error; }
    bool isEmpty() const { return _entries.isEmpty(); }

    // The entry of an emoji, also found by one of its skin-tone variants.
    std::optional<int> find(const QString& emoji) const;

    // Entries whose Russian or English name or Russian keywords hold every word of the query,
    // in any letter case and with ё read as е. Best first: the emoji whose name is the query,
    // then by each word: equal to a keyword or to a word of a name, beginning one, or found
    // inside one; ties keep the table's order. A query without words finds nothing.
    QList<int> search(const QString& query) const;

    // Lower case with ё read as е: the form searched in.
    static QString searchForm(const QString& text);

private:
    QList<EmojiGroup> _groups;
    QList<EmojiEntry> _entries;
    // Per entry: its searchable words (name words, keywords and their words, English name words).
    QList<QStringList> _words;
    QStringList _names;  // per entry: the words of its shown name, in search form
    QString _error;
};
