// The settings index, the search results as the page shows them, the tree's cards and the mirror
// row's trailing text.
#include "settings/ui/settings_index.h"
#include "config/settings_pages.h"
#include "settings/ui/settings_page_model.h"
#include "settings/ui/settings_search_model.h"
#include "settings/ui/settings_tree.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSet>
#include <QSignalSpy>

namespace {

QStringList lines(const QList<SettingsEntry>& entries, int limit = 1000) {
    QStringList out;
    for (const SettingsEntry& entry : entries.mid(0, limit))
        out.append(entry.title + QLatin1Char('@') + entry.route +
                   (entry.path ? QLatin1Char('|') + *entry.path : QString()));
    return out;
}

QList<SettingsEntry> find(const QString& query) { return searchSettings(settingsIndex(), query); }

}  // namespace

TEST(SettingsIndex, PagesThenApplicationControlsThenEverySectionsFields) {
    const QList<SettingsEntry>& index = settingsIndex();
    EXPECT_EQ(&index, &settingsIndex()) << "built once";
    ASSERT_GT(index.size(), 32 + 5 + 100);
    EXPECT_EQ(settingsindex::pageEntries().size(), 32);
    EXPECT_EQ(index.first(), (SettingsEntry{"Приложение", "app", std::nullopt, std::nullopt}));
    EXPECT_EQ(index.at(31), (SettingsEntry{"Отправить отчёт разработчику", "report", std::nullopt, std::nullopt}));
    EXPECT_EQ(index.at(32), (SettingsEntry{"Тема", "app", QString("Приложение › Оформление"),
                                           QString("Система, светлая, тёмная или чёрная (OLED)")}));
    EXPECT_EQ(index.at(35), (SettingsEntry{"Ориентация экрана", "app", QString("Приложение"),
                                           QString("Авто, книжная, альбомная, перевёрнутые")}));
    EXPECT_EQ(index.at(36).title, "Кэш карты");

    // The sections in their order, every field with the section's title as its breadcrumb.
    QStringList routes;
    for (const IndexedSection& section : settingsindex::sections()) routes.append(section.route);
    EXPECT_EQ(routes, (QStringList{"lora",
                                   "device",
                                   "position",
                                   "power",
                                   "network",
                                   "bluetooth",
                                   "security",
                                   "serial",
                                   "external-notification",
                                   "store-forward",
                                   "range-test",
                                   "telemetry",
                                   "canned-messages",
                                   "audio",
                                   "remote-hardware",
                                   "neighbor-info",
                                   "ambient-lighting",
                                   "detection-sensor",
                                   "pax-counter",
                                   "tak",
                                   "traffic-management",
                                   "mqtt",
                                   "display"}));
    EXPECT_EQ(index.at(37).route, "lora");
    EXPECT_TRUE(index.at(37).path->startsWith("Настройка LoRa"));
    QSet<QString> withFields;
    for (const SettingsEntry& entry : index.mid(37)) {
        ASSERT_TRUE(entry.path.has_value()) << entry.title.toStdString();
        withFields.insert(entry.route);
    }
    EXPECT_EQ(withFields.size(), 23) << "every section gives fields for a device that has everything";
}

TEST(SettingsIndex, SectionsAreTheConfigurationPagesOwn) {
    // Every configuration page once, under the title and with the fields its page shows for a
    // device that has everything.
    DeviceCapabilities everything;
    everything.firmware = "99.0.0";
    everything.hasEthernet = true;
    everything.hasWifi = true;
    everything.xeddsa = true;
    QSet<QString> routes;
    for (const IndexedSection& section : settingsindex::sections()) {
        const ConfigSectionSpec* spec = configsections::byRoute(section.route);
        ASSERT_NE(spec, nullptr) << section.route.toStdString();
        EXPECT_EQ(section.title, spec->title);
        QStringList indexed, shown;
        for (const FieldShapePtr& field : section.fields()) indexed.append(field->label());
        for (const FieldShapePtr& field : spec->fields(everything)) shown.append(field->label());
        EXPECT_EQ(indexed, shown) << section.route.toStdString();
        routes.insert(section.route);
    }
    EXPECT_EQ(routes.size(), configsections::all().size());
}

TEST(SettingsIndex, RankingCases) {
    // "lora": the page first (rank 0), then the section's fields.
    const QList<SettingsEntry> lora = find("lora");
    ASSERT_GE(lora.size(), 2);
    EXPECT_EQ(lines(lora, 1), QStringList{"LoRa@lora"});
    // Every field of the LoRa section follows (its breadcrumb names LoRa), after fields whose own
    // title holds the word.
    int loraFields = 0;
    for (const SettingsEntry& entry : lora.mid(1)) {
        EXPECT_TRUE(entry.path.has_value()) << entry.title.toStdString();
        loraFields += entry.route == "lora";
    }
    EXPECT_GE(loraFields, 8);

    // "ё" and "е", case.
    EXPECT_EQ(lines(find("ещё")), lines(find("еще")));
    EXPECT_EQ(lines(find("ОТЧЁТ")), lines(find("отчет")));
    EXPECT_EQ(lines(find("отчет"), 1), QStringList{"Отправить отчёт разработчику@report"});

    // A last word that matches nothing empties the result.
    EXPECT_FALSE(find("lora").isEmpty());
    EXPECT_TRUE(find("lora щщщщ").isEmpty());
    EXPECT_TRUE(find("   ").isEmpty());

    // Application controls lead to the application page.
    EXPECT_EQ(lines(find("ориентация экрана"), 1), QStringList{"Ориентация экрана@app|Приложение"});
    EXPECT_EQ(lines(find("кэш карты"), 1), QStringList{"Кэш карты@app|Приложение › Карта"});

    // Fields a device without Ethernet would hide are still found.
    bool ethernet = false;
    for (const SettingsEntry& entry : find("ethernet")) ethernet |= entry.route == "network";
    EXPECT_TRUE(ethernet);

    // No route and title twice.
    QSet<QString> seen;
    for (const SettingsEntry& entry : find("а")) {
        const QString key = entry.route + '|' + entry.title;
        EXPECT_FALSE(seen.contains(key)) << key.toStdString();
        seen.insert(key);
    }
}

TEST(SettingsSearchModel, FollowsTheTypedQueryRowByRow) {
    SettingsSearchModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_FALSE(model.searching());
    EXPECT_FALSE(model.nothingFound());

    model.setQuery("   ");
    EXPECT_FALSE(model.searching()) << "blanks only show the tree";
    EXPECT_EQ(model.rowCount(), 0);

    model.setQuery("lo");
    EXPECT_TRUE(model.searching());
    model.setQuery("lora");
    ASSERT_GT(model.rowCount(), 0);
    EXPECT_EQ(model.data(model.index(0), SettingsSearchModel::TitleRole).toString(), "LoRa");
    EXPECT_EQ(model.data(model.index(0), SettingsSearchModel::PathRole).toString(), "");
    EXPECT_EQ(model.data(model.index(0), SettingsSearchModel::AddressRole).toString(), "/settings/lora");
    EXPECT_FALSE(model.data(model.index(1), SettingsSearchModel::PathRole).toString().isEmpty());

    model.setQuery("lora щщщ");
    EXPECT_TRUE(model.nothingFound());
    model.setQuery("");
    EXPECT_FALSE(model.searching());
    EXPECT_EQ(model.rowCount(), 0);
}

// The breadcrumb as its wrapped text draws it: each hyphen between two letters or digits a
// non-breaking one, so a line never ends inside "mesh-сети"; the breadcrumb itself (read by screen
// readers, searched) keeps the typed hyphen.
TEST(SettingsSearchModel, ShownPathKeepsHyphenatedWordsWhole) {
    SettingsSearchModel model;
    EXPECT_EQ(model.roleNames().value(SettingsSearchModel::ShownPathRole), "shownPath");
    model.holdEveryEntry(true);
    ASSERT_GT(model.rowCount(), 0);
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString path = model.data(model.index(row), SettingsSearchModel::PathRole).toString();
        QString wanted = path;
        for (qsizetype i = 1; i + 1 < wanted.size(); ++i)
            if (wanted.at(i) == QLatin1Char('-') && wanted.at(i - 1).isLetterOrNumber() &&
                wanted.at(i + 1).isLetterOrNumber())
                wanted[i] = QChar(0x2011);
        EXPECT_EQ(model.data(model.index(row), SettingsSearchModel::ShownPathRole).toString(), wanted);
        EXPECT_FALSE(path.contains(QChar(0x2011))) << path.toStdString();
    }
}

// The rows held ahead of the first query for a hidden view: only while nothing is searched, the
// query untouched, and the first query's rows are its own results in rank order.
TEST(SettingsSearchModel, HoldsEveryEntryOnlyWhileNothingIsSearched) {
    SettingsSearchModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy queries(&model, &SettingsSearchModel::queryChanged);
    const auto titles = [&] {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i)
            out.append(model.data(model.index(i), SettingsSearchModel::TitleRole).toString() + QLatin1Char('@') +
                       model.data(model.index(i), SettingsSearchModel::RouteRole).toString());
        return out;
    };
    const auto expected = [](const QString& query) {
        QStringList out;
        for (const SettingsEntry& entry : find(query)) out.append(entry.title + QLatin1Char('@') + entry.route);
        return out;
    };

    model.holdEveryEntry(true);
    // One row per route and title: the pages alone are 32.
    QSet<QString> keys;
    for (const SettingsEntry& entry : settingsIndex()) keys.insert(entry.route + '|' + entry.title);
    EXPECT_EQ(model.rowCount(), keys.size());
    EXPECT_GT(model.rowCount(), 32);
    EXPECT_FALSE(model.searching());
    EXPECT_FALSE(model.nothingFound());
    EXPECT_EQ(model.query(), "");
    EXPECT_EQ(queries.count(), 0) << "holding rows is no query";

    // The first query replaces them by its results, best first.
    model.setQuery("lora");
    EXPECT_EQ(titles(), expected("lora"));
    EXPECT_EQ(titles().value(0), "LoRa@lora");

    // While searching, holding changes nothing, either way.
    for (const bool hold : {true, false}) {
        SCOPED_TRACE(hold);
        model.holdEveryEntry(hold);
        EXPECT_EQ(titles(), expected("lora"));
    }
    model.setQuery("lora щщщ");
    model.holdEveryEntry(true);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.nothingFound());

    // Back to nothing searched: no rows; held and let go again, none either.
    model.setQuery("");
    EXPECT_EQ(model.rowCount(), 0);
    model.holdEveryEntry(true);
    EXPECT_EQ(model.rowCount(), keys.size());
    model.holdEveryEntry(false);
    EXPECT_EQ(model.rowCount(), 0);
    model.setQuery("ключ");
    EXPECT_EQ(titles(), expected("ключ"));
}

// The letters drawn ahead of the first query: every one that a result's title or breadcrumb
// shows, each once, no blanks.
TEST(SettingsSearchModel, LettersCoverEveryShownResultText) {
    const QString letters = SettingsSearchModel().property("letters").toString();
    ASSERT_FALSE(letters.isEmpty());
    QSet<QChar> seen;
    for (const QChar c : letters) {
        EXPECT_FALSE(c.isSpace());
        EXPECT_FALSE(seen.contains(c)) << "twice: " << QString(c).toStdString();
        seen.insert(c);
    }
    for (const QString& query : {QStringLiteral("lora"), QStringLiteral("ключ"), QStringLiteral("интервал"),
                                 QStringLiteral("ещё"), QStringLiteral("mqtt")}) {
        SCOPED_TRACE(query.toStdString());
        const QList<SettingsEntry> results = find(query);
        ASSERT_FALSE(results.isEmpty());
        for (const SettingsEntry& entry : results) {
            for (const QChar c : entry.title + entry.path.value_or(QString())) {
                if (!c.isSpace()) {
                    EXPECT_TRUE(seen.contains(c)) << QString(c).toStdString() << " of " << entry.title.toStdString();
                }
            }
        }
    }
    EXPECT_TRUE(seen.contains(QChar(0x203A))) << "the breadcrumb's separator";
}

TEST(SettingsTree, SixCardsWithEveryRow) {
    QObject owner;
    const QList<SettingsTreeCard*> cards = SettingsTreeCard::makeTree(&owner);
    QStringList titles;
    QList<int> sizes;
    QSet<QString> addresses;
    int hardware = 0;
    for (SettingsTreeCard* card : cards) {
        titles.append(card->title());
        sizes.append(card->rowCount());
        for (const SettingsTreeRow& row : card->rows()) {
            if (row.action == SettingsTreeRow::Action::hardwareIds) {
                ++hardware;
                continue;
            }
            EXPECT_TRUE(row.address.startsWith("/settings/"));
            addresses.insert(row.address);
        }
    }
    EXPECT_EQ(titles, (QStringList{"", "Настройка радио", "Конфигурация устройства", "Конфигурация модуля",
                                   "Обслуживание", "Поддержка"}));
    EXPECT_EQ(sizes, (QList<int>{4, 3, 7, 15, 2, 2}));
    EXPECT_EQ(hardware, 1);
    EXPECT_EQ(addresses.size(), 32) << "one row per settings page";
    // Every page of the index has its row.
    for (const SettingsEntry& page : settingsindex::pageEntries())
        EXPECT_TRUE(addresses.contains("/settings/" + page.route)) << page.route.toStdString();
    const SettingsTreeRow& mirror = cards.first()->rows().at(3);
    EXPECT_EQ(mirror.title, "Зеркало");
    EXPECT_TRUE(mirror.trailingText);
    EXPECT_EQ(cards.last()->rows().at(0).subtitle, "Журнал и сведения о приложении и ноде");

    // The outlined icons are drawn as outlines, the font having only their filled form; the rows
    // whose icons are filled ones, or have outline glyphs of their own, are drawn as they are.
    QSet<QString> outlined;
    for (SettingsTreeCard* card : cards)
        for (int row = 0; row < card->rowCount(); ++row)
            if (card->data(card->index(row), SettingsTreeCard::OutlinedRole).toBool())
                outlined.insert(card->data(card->index(row), SettingsTreeCard::TitleRole).toString());
    EXPECT_EQ(outlined, (QSet<QString>{"Данные", "Фильтр сообщений", "Безопасность", "Позиция", "MQTT",
                                       "Внешние уведомления", "Сохранить и переслать", "Тест дальности",
                                       "Сохраненные сообщения", "Удаленное оборудование", "Информация о соседях", "TAK",
                                       "Управление движением", "Администрирование"}));
}

TEST(SettingsPage, MirrorRowText) {
    struct Case {
        std::optional<MirrorConfig> config;
        const char* text;
    };
    const Case cases[] = {
        {std::nullopt, "выкл."},
        {MirrorConfig{false, "mirror.example.org"}, "выкл."},
        {MirrorConfig{true, "mirror.example.org"}, "mirror.example.org"},
        {MirrorConfig{true, "http://10.0.0.5:8080/api"}, "10.0.0.5"},
        {MirrorConfig{true, "ftp://mirror.example.org"}, ""},
        {MirrorConfig{true, ""}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsPageModel::mirrorRowText(c.config), QString::fromUtf8(c.text))
            << (c.config ? c.config->address.toStdString() : "loading");
}
