// The data page's flows over the real node databases with fake file dialogs: the save step shared
// by every export, the imports with their refusals and questions, the size texts.
#include "settings/ui/data_page_model.h"
#include "settings/ui/file_picker.h"
#include "settings_fixture.h"

#include "settings/node_db_actions.h"
#include "store/node_dbs/node_db_entry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

namespace {

// File dialogs that answer what the test queued and record their titles.
class FakeFileDialogs : public FilePicker {
public:
    std::optional<QString> savePath(const QString& title, const QString& suggestedName) override {
        titles.append(title);
        suggested.append(suggestedName);
        return saveAnswers.isEmpty() ? std::nullopt : saveAnswers.takeFirst();
    }
    QStringList openPaths(const QString& title) override {
        titles.append(title);
        return openAnswers.isEmpty() ? QStringList{} : openAnswers.takeFirst();
    }
    QList<std::optional<QString>> saveAnswers;
    QList<QStringList> openAnswers;
    QStringList titles;
    QStringList suggested;
};

class DataPageTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        page = std::make_unique<DataPageModel>(&providers->nodeDbActionsProvider(), &dialogs, nullptr);
        QObject::connect(page.get(), &DataPageModel::confirm, page.get(), [this](const QString& title) {
            questions.append(title);
            page->answer(answers.isEmpty() ? false : answers.takeFirst());
        });
        QObject::connect(page.get(), &DataPageModel::toast, page.get(),
                         [this](const QString& text) { toasts.append(text); });
    }
    void TearDown() override {
        page.reset();
        SettingsFixture::TearDown();
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    FakeFileDialogs dialogs;
    std::unique_ptr<DataPageModel> page;
    QList<bool> answers;
    QStringList questions;
    QStringList toasts;
};

}  // namespace

TEST(DataPage, SizeTexts) {
    struct Case {
        qint64 bytes;
        const char* text;
    };
    const Case cases[] = {{0, "0 КБ"},          {1, "1 КБ"},         {1024, "1 КБ"},     {1500, "2 КБ"},
                          {1048575, "1024 КБ"}, {1048576, "1.0 МБ"}, {1572864, "1.5 МБ"}};
    for (const Case& c : cases) EXPECT_EQ(DataPageModel::sizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
    EXPECT_EQ(DataPageModel::subtitle(1572864, true), "Открыта · 1.5 МБ");
    EXPECT_EQ(DataPageModel::subtitle(1500, false), "2 КБ");
}

TEST(SaveStep, CancelWritesNothingAndAPathGetsTheBytes) {
    QTemporaryDir dir;
    FakeFileDialogs dialogs;
    const SaveOutcome cancelled = saveToFile(dialogs, "bytes", "a.sqlite");
    EXPECT_TRUE(cancelled.cancelled());
    EXPECT_EQ(dialogs.titles, QStringList{"Сохранить в файл"});
    EXPECT_EQ(dialogs.suggested, QStringList{"a.sqlite"});

    const QString target = dir.filePath("out.bin");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and longer content");
    old.close();
    dialogs.saveAnswers = {target};
    const SaveOutcome saved = saveToFile(dialogs, "new", "a.sqlite");
    ASSERT_TRUE(saved.saved());
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "new") << "an existing file is replaced";

    dialogs.saveAnswers = {dir.filePath("missing/folder/out.bin")};
    const SaveOutcome failed = saveToFile(dialogs, "new", "a.sqlite");
    EXPECT_TRUE(failed.failed());
    EXPECT_FALSE(failed.error.isEmpty());
}

TEST_F(DataPageTest, ApplicationDatabaseExportAndImport) {
    store("app.accent", "pink");

    // Declined: nothing asked of the file dialogs.
    answers = {false};
    page->exportApp();
    drainEvents();
    EXPECT_EQ(questions, QStringList{"Экспорт настроек"});
    EXPECT_TRUE(dialogs.titles.isEmpty());

    // Cancelled save dialog: no toast.
    answers = {true};
    page->exportApp();
    ASSERT_TRUE(waitUntil([&] { return dialogs.titles.size() == 1; }));
    drainEvents();
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(dialogs.suggested.first().startsWith("tarvolt-mesh-app-"));
    EXPECT_TRUE(dialogs.suggested.first().endsWith(".sqlite"));

    // Saved.
    const QString exported = path("settings.sqlite");
    dialogs.saveAnswers = {exported};
    answers = {true};
    page->exportApp();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
    EXPECT_EQ(toasts.takeFirst(), "Настройки сохранены");

    // Bad files: their messages, the settings untouched.
    struct Case {
        QByteArray bytes;
        const char* toast;
    };
    const Case bad[] = {
        {"plain text, not a database", "Это не файл базы SQLite"},
        {QByteArray("SQLite format 3") + QByteArray(10, '\0'), "Это не файл базы SQLite"},
    };
    for (const Case& c : bad) {
        dialogs.openAnswers = {{writeFile("bad.sqlite", c.bytes)}};
        answers = {true};
        page->importApp();
        ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
        EXPECT_EQ(toasts.takeFirst(), QString::fromUtf8(c.toast));
        EXPECT_EQ(setting("app.accent"), "pink");
    }
    // A truncated copy of a real one.
    QFile full(exported);
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    const QByteArray bytes = full.readAll();
    dialogs.openAnswers = {{writeFile("cut.sqlite", bytes.left(bytes.size() / 2))}};
    answers = {true};
    page->importApp();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
    EXPECT_FALSE(toasts.takeFirst().isEmpty());
    EXPECT_EQ(setting("app.accent"), "pink");

    // The real one, after a change: taken over.
    store("app.accent", "blue");
    dialogs.openAnswers = {{exported}};
    answers = {true};
    page->importApp();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
    EXPECT_TRUE(toasts.first().startsWith("Настройки загружены (")) << toasts.first().toStdString();
    ASSERT_TRUE(waitUntil([&] { return setting("app.accent") == "pink"; }));
    EXPECT_TRUE(dialogs.titles.contains("Импорт из файла"));
}

TEST_F(DataPageTest, NodeDatabaseImportRefusalsAndExport) {
    // Nothing chosen: nothing happens.
    page->importDb();
    drainEvents();
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(dialogs.titles, QStringList{"Импорт базы из файла"});

    dialogs.openAnswers = {{writeFile("tiny.sqlite", "SQLite")}};
    page->importDb();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
    EXPECT_EQ(toasts.takeFirst(), "Это не файл базы SQLite");

    // The application database is no node database.
    answers = {true};
    dialogs.saveAnswers = {path("app.sqlite")};
    page->exportApp();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
    toasts.clear();
    dialogs.openAnswers = {{path("app.sqlite")}};
    page->importDb();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
    EXPECT_FALSE(toasts.first().startsWith("Не удалось загрузить: ")) << "the store's own refusal, alone";
    toasts.clear();

    // The open database exports under its name; a cancelled dialog says nothing.
    ASSERT_TRUE(waitUntil([&] { return page->databases()->ready() && page->databases()->rowCount() == 1; }));
    const NodeDbEntry open = page->databases()->rows().first();
    EXPECT_TRUE(open.active);
    EXPECT_EQ(open.name, "Без ноды (только зеркало)");
    page->exportDb(open.num);
    ASSERT_TRUE(waitUntil([&] { return dialogs.suggested.size() == 2; }));
    EXPECT_TRUE(dialogs.suggested.last().startsWith("tarvolt-mesh-mirror-"));
    drainEvents();
    EXPECT_TRUE(toasts.isEmpty());
    dialogs.saveAnswers = {path("mirror.sqlite")};
    page->exportDb(open.num);
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
    EXPECT_EQ(toasts.takeFirst(), "База сохранена");

    // Deleting the open database is refused by the store.
    answers = {true};
    page->deleteDb(open.num, open.name);
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
    EXPECT_EQ(toasts.takeFirst(), "Не удалось удалить: Открытую базу удалить нельзя");
    EXPECT_EQ(questions.last(), "Удалить базу?");
}
