// The data page's flows over the real node databases with fake file dialogs: the save step shared
// by every export, the imports with their refusals and questions, the size texts.
#include "config/ui/file_dialogs.h"
#include "settings/ui/data_page_model.h"
#include "settings_fixture.h"
#include "store/sql/private_file.h"

#include "settings/node_db_actions.h"
#include "store/node_dbs/node_db_entry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSignalSpy>

namespace {

// File dialogs that answer what the test queued and record their titles.
class FakeFileDialogs : public FileDialogs {
public:
    // An empty queue acts as a cancelled dialog, so a test queues an answer just where the user
    // picks a path. The title and suggested name are recorded in either case, and the future is
    // already finished on return.
    QFuture<std::optional<QString>> choosePathToSave(const QString& title, const QString& suggestedName) override {
        titles.append(title);
        suggested.append(suggestedName);
        return QtFuture::makeReadyFuture(saveAnswers.isEmpty() ? std::nullopt : saveAnswers.takeFirst());
    }
    QFuture<std::optional<QString>> choosePathToOpen(const QString& title) override {
        titles.append(title);
        return QtFuture::makeReadyFuture(openAnswers.isEmpty() ? std::nullopt : openAnswers.takeFirst());
    }
    QList<std::optional<QString>> saveAnswers;
    QList<std::optional<QString>> openAnswers;
    QStringList titles;
    QStringList suggested;
};

// File dialogs that stay open until the test answers, as the platform's do while the user looks.
class HeldFileDialogs : public FileDialogs {
public:
    using Promise = QPromise<std::optional<QString>>;
    QFuture<std::optional<QString>> choosePathToSave(const QString&, const QString&) override { return hold(); }
    QFuture<std::optional<QString>> choosePathToOpen(const QString&) override { return hold(); }
    // Answers the dialog that has been open longest; one must be open. The promise leaves the list
    // before it finishes, so a dialog opened by the code that continues from it is not mistaken
    // for this one. The result has to be added before finish().
    void answer(const std::optional<QString>& path) {
        std::shared_ptr<Promise> promise = open.takeFirst();
        promise->addResult(path);
        promise->finish();
    }
    // Shared pointers, because QPromise can be moved but not copied. The list keeps a promise
    // alive while its dialog is open; destroying it unfinished would cancel the future.
    QList<std::shared_ptr<Promise>> open;

private:
    // start() marks the future as running before the caller sees it, and it stays so until
    // answer() is called.
    QFuture<std::optional<QString>> hold() {
        open.append(std::make_shared<Promise>());
        open.last()->start();
        return open.last()->future();
    }
};

// Runs a page over the fixture's real databases. Tests queue dialog paths and yes/no answers
// beforehand, then check the questions and toasts that were collected.
class DataPageTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // The page shares ownership of the same fake that the tests reach through dialogs, so
        // answers queued later still get to it.
        page = std::make_unique<DataPageModel>(&providers->nodeDbActionsProvider(), files, nullptr);
        // The question is answered inside the signal handler, and an empty queue means no. A test
        // that forgets to queue an answer therefore sees the action declined instead of hanging.
        QObject::connect(page.get(), &DataPageModel::confirm, page.get(), [this](const QString& title) {
            questions.append(title);
            page->answer(answers.isEmpty() ? false : answers.takeFirst());
        });
        QObject::connect(page.get(), &DataPageModel::toast, page.get(),
                         [this](const QString& text) { toasts.append(text); });
    }
    // The page goes first because it works on an object owned by the fixture's providers.
    void TearDown() override {
        page.reset();
        SettingsFixture::TearDown();
    }

    // An existing file of that name is emptied first, so a name can be reused. The bytes reach the
    // disk when the local QFile closes on return, before the page opens the path.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Must stay above dialogs, which is bound to this object during initialisation in declaration
    // order.
    std::shared_ptr<FakeFileDialogs> files = std::make_shared<FakeFileDialogs>();
    FakeFileDialogs& dialogs = *files;
    std::unique_ptr<DataPageModel> page;
    QList<bool> answers;
    QStringList questions;
    QStringList toasts;
};

}  // namespace

// Kilobytes are rounded up: 1500 / 1024 is about 1.46 and shows as 2, and a single byte shows as
// 1. Megabytes start at exactly 1048576, so one byte less still reads 1024 КБ; 1572864 / 1048576
// gives 1.5.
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
    const std::optional<QString> cancelled = FileDialogs::saveToFile(dialogs, "bytes", "a.sqlite").result();
    EXPECT_FALSE(cancelled.has_value());
    EXPECT_EQ(dialogs.titles, QStringList{"Сохранить в файл"});
    EXPECT_EQ(dialogs.suggested, QStringList{"a.sqlite"});

    const QString target = dir.filePath("out.bin");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Longer than the new content on purpose: a write that did not truncate would leave a tail
    // after "new".
    old.write("an older and longer content");
    // Closing flushes the old bytes now; left buffered, they could land on top of the new ones
    // later.
    old.close();
    dialogs.saveAnswers = {target};
    EXPECT_EQ(FileDialogs::saveToFile(dialogs, "new", "a.sqlite").result(), target);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "new") << "an existing file is replaced";

    // The folder does not exist, so opening the target fails. The error travels inside the future
    // and is thrown again by waitForFinished().
    dialogs.saveAnswers = {dir.filePath("missing/folder/out.bin")};
    QFuture<std::optional<QString>> failed = FileDialogs::saveToFile(dialogs, "new", "a.sqlite");
    try {
        failed.waitForFinished();
        ADD_FAILURE() << "a path that cannot be written gave no failure";
    } catch (const FileWriteError& error) {
        EXPECT_STRNE(error.what(), "");
    }
}

TEST_F(DataPageTest, ApplicationDatabaseExportAndImport) {
    store("app.accent", "pink");

    // Declined: nothing asked of the file dialogs.
    answers = {false};
    page->exportApp();
    // Lets pending work run, so a dialog opened by mistake would be recorded before the check that
    // none was.
    drainEvents();
    EXPECT_EQ(questions, QStringList{"Экспорт настроек"});
    EXPECT_TRUE(dialogs.titles.isEmpty());

    // Cancelled save dialog: no toast.
    answers = {true};
    page->exportApp();
    // No save answer is queued, so the fake cancels. Waiting for the title proves that the dialog
    // was reached, and draining afterwards gives a wrong toast time to appear.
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
    // The second case starts like a real database but has 15 + 10 = 25 bytes, less than the
    // 100-byte SQLite header, so the opening text alone is not enough to be accepted.
    const Case bad[] = {
        {"plain text, not a database", "Это не файл базы SQLite"},
        {QByteArray("SQLite format 3") + QByteArray(10, '\0'), "Это не файл базы SQLite"},
    };
    for (const Case& c : bad) {
        dialogs.openAnswers = {writeFile("bad.sqlite", c.bytes)};
        answers = {true};
        page->importApp();
        ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
        // Taking the toast out empties the list, which the wait for size 1 in the next round
        // depends on.
        EXPECT_EQ(toasts.takeFirst(), QString::fromUtf8(c.toast));
        EXPECT_EQ(setting("app.accent"), "pink");
    }
    // A truncated copy of a real one.
    QFile full(exported);
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    const QByteArray bytes = full.readAll();
    // The first half keeps the genuine start of the file, so the damage lies further in. The
    // wording of the refusal is left open; what counts is that there is one and the setting stays
    // pink.
    dialogs.openAnswers = {writeFile("cut.sqlite", bytes.left(bytes.size() / 2))};
    answers = {true};
    page->importApp();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
    EXPECT_FALSE(toasts.takeFirst().isEmpty());
    EXPECT_EQ(setting("app.accent"), "pink");

    // The real one, after a change: taken over.
    store("app.accent", "blue");
    // The export was made while the accent was pink and the store now holds blue, so pink can come
    // back only from the file.
    dialogs.openAnswers = {exported};
    answers = {true};
    page->importApp();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
    EXPECT_TRUE(toasts.first().startsWith("Настройки загружены (")) << toasts.first().toStdString();
    // Waited for separately, since the setting may become readable after the toast.
    ASSERT_TRUE(waitUntil([&] { return setting("app.accent") == "pink"; }));
    EXPECT_TRUE(dialogs.titles.contains("Импорт из файла"));
}

TEST_F(DataPageTest, NodeDatabaseImportRefusalsAndExport) {
    // Nothing chosen: nothing happens.
    page->importDb();
    drainEvents();
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(dialogs.titles, QStringList{"Импорт базы из файла"});

    dialogs.openAnswers = {writeFile("tiny.sqlite", "SQLite")};
    page->importDb();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
    EXPECT_EQ(toasts.takeFirst(), "Это не файл базы SQLite");

    // The application database is no node database.
    answers = {true};
    dialogs.saveAnswers = {path("app.sqlite")};
    page->exportApp();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
    // Removes the export's toast, so that the next wait is met by the import's own.
    toasts.clear();
    dialogs.openAnswers = {path("app.sqlite")};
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
    // The second suggested name: the first came from the application export above. No answer is
    // queued, so this dialog is cancelled.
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
    // The page asks first and gets a yes; the refusal comes afterwards from the store, and its
    // reason is shown behind the page's own prefix.
    page->deleteDb(open.num, open.name);
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
    EXPECT_EQ(toasts.takeFirst(), "Не удалось удалить: Открытую базу удалить нельзя");
    EXPECT_EQ(questions.last(), "Удалить базу?");
}

// Uses its own pages with held dialogs, so a page can be destroyed between the opening of a dialog
// and its answer. Import and export of a node database ask no question, so confirm is not
// connected.
TEST_F(DataPageTest, DialogsLeaveThePageRunningAndAChosenExportIsWrittenAfterThePageWent) {
    auto held = std::make_shared<HeldFileDialogs>();
    auto open = std::make_unique<DataPageModel>(&providers->nodeDbActionsProvider(), held, nullptr);
    QStringList shown;
    QObject::connect(open.get(), &DataPageModel::toast, open.get(), [&](const QString& text) { shown.append(text); });
    ASSERT_TRUE(waitUntil([&] { return open->databases()->ready() && open->databases()->rowCount() == 1; }));
    const quint32 num = open->databases()->rows().first().num;

    // The import's dialog is open: the call has returned; the chosen file is then read.
    open->importDb();
    // Checked without waiting: importDb() opens the dialog before it returns, and does not block
    // on the answer.
    ASSERT_EQ(held->open.size(), 1);
    drainEvents();
    EXPECT_TRUE(shown.isEmpty());
    held->answer(writeFile("tiny.sqlite", "SQLite"));
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }));
    EXPECT_EQ(shown.takeFirst(), "Это не файл базы SQLite");

    // An export whose page closes while its save dialog is open: the chosen file is still written.
    open->exportDb(num);
    // The export's dialog is waited for, as it may open only after the call has returned.
    ASSERT_TRUE(waitUntil([&] { return held->open.size() == 1; }));
    // The toast connection ends with the page, its context object, so the file itself is the
    // evidence that the export finished.
    open.reset();
    const QString target = path("late.sqlite");
    held->answer(target);
    // The size is checked too, because a file can exist, still empty, before its bytes are
    // written.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(target) && QFileInfo(target).size() > 0; }));

    // An import whose page closed: nothing read, nothing asked.
    auto second = std::make_unique<DataPageModel>(&providers->nodeDbActionsProvider(), held, nullptr);
    second->importDb();
    // Exactly one: the export's promise left the list when it was answered, so the next answer
    // goes to this import.
    ASSERT_EQ(held->open.size(), 1);
    second.reset();
    held->answer(writeFile("other.sqlite", "SQLite"));
    drainEvents();
    EXPECT_TRUE(shown.isEmpty());
}
