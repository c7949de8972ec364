#include "settings/settings_search.h"

#include <gtest/gtest.h>

namespace {

SettingsEntry page(const QString& title, const QString& route, std::optional<QString> subtitle = std::nullopt) {
    return {title, route, std::nullopt, std::move(subtitle)};
}

SettingsEntry inside(const QString& title, const QString& route, const QString& path,
                     std::optional<QString> subtitle = std::nullopt) {
    return {title, route, path, std::move(subtitle)};
}

QStringList titles(const QList<SettingsEntry>& entries) {
    QStringList out;
    for (const SettingsEntry& entry : entries) out.append(entry.title + '@' + entry.route);
    return out;
}

// A small settings index in index order.
const QList<SettingsEntry> index = {
    page("Внешний вид", "appearance", QString("Тема, акцент")),                 // 0
    inside("Тема", "appearance", "Внешний вид"),                                // 1
    inside("Цвет упоминаний", "appearance", "Внешний вид"),                     // 2
    page("Сеть", "network", QString("Wi-Fi и Ethernet")),                       // 3
    inside("Имя сети Wi-Fi", "network", "Сеть"),                                // 4
    inside("Пароль Wi-Fi", "network", "Сеть"),                                  // 5
    page("Ёмкость батареи", "power"),                                           // 6
    inside("Сохранить ещё", "power", "Питание", QString("Перезагрузка узла")),  // 7
    page("Безопасность", "security"),                                           // 8
    inside("Тема", "appearance", "Внешний вид › Ещё"),                          // 9: duplicate of 1
};

TEST(SettingsSearch, BlankQueriesFindNothing) {
    EXPECT_TRUE(searchSettings(index, "").isEmpty());
    EXPECT_TRUE(searchSettings(index, "   \t\n ").isEmpty());
    EXPECT_TRUE(searchSettings({}, "тема").isEmpty());
}

TEST(SettingsSearch, YoAndYeMatchEachOther) {
    // "е" in the query finds "ё" in the title, and the reverse; case is ignored.
    EXPECT_EQ(titles(searchSettings(index, "емкость")), QStringList{"Ёмкость батареи@power"});
    EXPECT_EQ(titles(searchSettings(index, "ЕМКОСТЬ")), QStringList{"Ёмкость батареи@power"});
    EXPECT_EQ(titles(searchSettings(index, "сохранить ещё")), QStringList{"Сохранить ещё@power"});
    EXPECT_EQ(titles(searchSettings(index, "сохранить еще")), QStringList{"Сохранить ещё@power"});
    EXPECT_EQ(titles(searchSettings(index, "бЕзопасность")), QStringList{"Безопасность@security"});
}

TEST(SettingsSearch, RanksPagesAboveNestedEntriesAndTitlesAboveBreadcrumbs) {
    // "wi-fi": a word start in two nested titles (1 each); in the subtitle of the page "Сеть" (3).
    EXPECT_EQ(titles(searchSettings(index, "wi-fi")),
              (QStringList{"Имя сети Wi-Fi@network", "Пароль Wi-Fi@network", "Сеть@network"}));
    // "сет": begins the page title (0), is inside "сети" at a word start of a nested title (1),
    // and only in the breadcrumb of the password (3 + 1).
    EXPECT_EQ(titles(searchSettings(index, "сет")),
              (QStringList{"Сеть@network", "Имя сети Wi-Fi@network", "Пароль Wi-Fi@network"}));
    // "вид" begins a later word of "Внешний вид" (0) and is in the breadcrumbs of its entries
    // (3 + 1); the second "Тема" of the same page appears only once.
    EXPECT_EQ(titles(searchSettings(index, "вид")),
              (QStringList{"Внешний вид@appearance", "Тема@appearance", "Цвет упоминаний@appearance"}));
}

TEST(SettingsSearch, EveryTermMustMatch) {
    EXPECT_EQ(titles(searchSettings(index, "пароль сеть")), QStringList{"Пароль Wi-Fi@network"});
    EXPECT_TRUE(searchSettings(index, "пароль bluetooth").isEmpty());
    // Subtitles count like breadcrumbs.
    EXPECT_EQ(titles(searchSettings(index, "перезагрузка")), QStringList{"Сохранить ещё@power"});
}

TEST(SettingsSearch, DuplicatesKeepTheirBestPlace) {
    // The later copy of "Акцентный цвет" is a page (0) and the earlier one nested (1): the entry
    // appears once, at the page's place among the other pages.
    const QList<SettingsEntry> entries = {
        inside("Акцентный цвет", "appearance", "Внешний вид"),  // "цвет" starts a later word: 0 + 1
        page("Цвет узлов", "nodes"),                            // title starts with it: 0
        page("Акцентный цвет", "appearance"),                   // 0; same route and title as the first
        inside("Цвет карты", "map", "Карта"),                   // 0 + 1
        page("Цвет фона", "background"),                        // 0
        inside("Светлая тема", "appearance", "Внешний вид"),    // no "цвет" anywhere
    };
    EXPECT_EQ(titles(searchSettings(entries, "цвет")),
              (QStringList{"Цвет узлов@nodes", "Акцентный цвет@appearance", "Цвет фона@background", "Цвет карты@map"}));
    // The same title under another route is another entry.
    const QList<SettingsEntry> twoRoutes = {page("Тема", "a"), page("Тема", "b"), page("Тема", "a")};
    EXPECT_EQ(titles(searchSettings(twoRoutes, "тема")), (QStringList{"Тема@a", "Тема@b"}));
}

TEST(SettingsSearch, ScoresAddUpPerTerm) {
    // Top-level page with both terms at word starts: 0; nested with the same: 1; a page that has one
    // term only in its subtitle: 3; inside a word: 1 each.
    const QList<SettingsEntry> entries = {
        page("Ключ канала", "c", QString("шифрование")),  // "ключ канал" 0, "ключ шифр" 3
        inside("Ключ канала", "n", "Каналы"),             // "ключ канал" 1
        page("Переключить канал", "s"),                   // "ключ" inside a word: 1, "канал" 0
    };
    EXPECT_EQ(titles(searchSettings(entries, "ключ канал")),
              (QStringList{"Ключ канала@c", "Ключ канала@n", "Переключить канал@s"}));
    EXPECT_EQ(titles(searchSettings(entries, "ключ шифр")), QStringList{"Ключ канала@c"});
    // Nested with the term in the title (0 + 1), a page with it in the subtitle (3), nested with it
    // only in the breadcrumb (3 + 1).
    const QList<SettingsEntry> mixed = {
        inside("Режим", "n", "Каналы"),             // "канал" in breadcrumb: 3 + 1
        page("Режим", "p", QString("для канала")),  // "канал" in subtitle: 3
        inside("Режим канала", "x", "Радио"),       // 0 + 1
    };
    EXPECT_EQ(titles(searchSettings(mixed, "канал")), (QStringList{"Режим канала@x", "Режим@p", "Режим@n"}));
}

TEST(SettingsSearch, TiesKeepTheIndexOrder) {
    // Three costs interleaved over many entries, the titles against the alphabet's order: pages
    // (0), entries inside a page (1) and pages with the word only in the subtitle (3). Within a cost
    // the result keeps the index order; a sort that lets equal costs drift (an unstable one) or
    // breaks ties another way (by title) reorders them.
    QList<SettingsEntry> entries;
    QStringList costZero, costOne, costThree;
    for (int i = 0; i < 60; ++i) {
        const QString number = QString::number(999 - i);
        entries.append(page("Канал " + number, "p" + number));
        costZero.append("Канал " + number + "@p" + number);
        entries.append(inside("Канал " + number, "n" + number, "Каналы"));
        costOne.append("Канал " + number + "@n" + number);
        entries.append(page("Режим " + number, "s" + number, QString("для канала")));
        costThree.append("Режим " + number + "@s" + number);
    }
    EXPECT_EQ(titles(searchSettings(entries, "канал")), costZero + costOne + costThree);
}

TEST(SettingsSearch, AWordIsFoundWhereverItStandsInItsEntry) {
    const QList<SettingsEntry> entries = {
        page("Переключить", "inside"),               // only inside a word: 1
        page("Переключить ключ", "later"),           // inside a word first, then a word start: 0
        page("Режим", "subtitle", QString("ключ")),  // only in the subtitle: 3
        inside("Режим", "path", "Ключи"),            // only in the breadcrumb: 3 + 1
        page("Ключик", "start"),                     // the title's start: 0
        page("Лучик", "none", QString("Клюв")),      // every letter but not the word
    };
    EXPECT_EQ(
        titles(searchSettings(entries, "ключ")),
        (QStringList{"Переключить ключ@later", "Ключик@start", "Переключить@inside", "Режим@subtitle", "Режим@path"}));
    // Letters of other alphabets that look alike to a quick test of the entry's letters ("x" and
    // "и" share their low bits) are still told apart.
    EXPECT_TRUE(searchSettings({page("Имя", "name")}, "x").isEmpty());
    EXPECT_EQ(searchSettings({page("Имя x", "name")}, "x").size(), 1);
}

}  // namespace

TEST(SettingsSearch, ANonBreakingHyphenMatchesTheTypedOne) {
    // A title written with U+2011 (drawn like a hyphen) is found by the hyphen of the keyboard.
    const QList<SettingsEntry> entries = {inside(QString::fromUtf8("Wi\u2011Fi включен"), "network", "Сеть")};
    EXPECT_EQ(searchSettings(entries, "wi-fi").size(), 1);
    EXPECT_EQ(searchSettings(entries, QString::fromUtf8("wi\u2011fi")).size(), 1);
}
