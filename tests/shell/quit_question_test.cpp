// Quitting while frames received from the radio wait in memory (the disk was full): one more try to
// store them, then a question where the window is on screen, a journal line where it is not; and the
// tray's ways out go through it.
#include "shell/quit_question.h"
#include "app/frame_pipeline.h"
#include "app/provider_container.h"
#include "core/radio/journal.h"
#include "shell/desktop_tray.h"
#include "shell/tray_backend.h"
#include "store/sql/sql_connection.h"
#include "store/sql/sql_error.h"
#include "support/full_disk_vfs.h"
#include "support/memory_secret_store.h"
#include "support/queued_work.h"
#include "support/quick_items.h"
#include "support/received_frames.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <memory>
#include <optional>

namespace quitquestion {

using durazodaze::FromRadio;

namespace {

using screens::waitFor;

constexpr quint32 ownNum = 0x5A5A0001;

FromRadio myInfo() { return received::myInfo(ownNum); }

FromRadio text(quint32 id) { return received::broadcastText(id, 0x22220000 + id, QStringLiteral("текст %1").arg(id)); }

// A session whose disk filled up after the first text: 34 texts wait in memory.
class QuitWithFramesWaiting : public TempDirTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(path("Documents")));
        ProviderContainer::Options options;
        options.documentsFolder = path("Documents");
        options.journalFolder = path("logs");
        options.nodeDbCloseDelay = std::chrono::milliseconds(100);
        options.secretStore = std::make_shared<MemorySecretStore>();
        providers = std::make_unique<ProviderContainer>(options);
        QFuture<void> prepared = providers->prepareNodeDb();
        ASSERT_TRUE(waitFor([&] { return prepared.isFinished(); }));
        FramePipeline& pipeline = providers->framePipeline();
        pipeline.push(myInfo());
        pipeline.push(text(1));
        ASSERT_TRUE(waitFor([&] { return storedTexts() == 1 && pipeline.isIdle(); }));
        FullDiskVfs::full = true;
        for (quint32 id = 2; id <= 35; ++id) pipeline.push(text(id));
        ASSERT_TRUE(waitFor([&] { return !pipeline.storeError().isEmpty() && pipeline.waiting() == 34; }));

        question.setStoreBeforeExit([&pipeline] { return pipeline.storeBeforeExit(); });
        question.setJournal(&providers->journalProvider());
        question.setWindowShown([this] { return windowShown; });
        question.setViewReady(true);
    }
    void TearDown() override {
        FullDiskVfs::full = false;
        providers.reset();
    }

    qint64 storedTexts() {
        try {
            SqlConnection reader(path("Documents") + "/node_" + QString::number(ownNum) + ".sqlite");
            return reader.queryValue(QStringLiteral("SELECT count(*) FROM messages")).toLongLong();
        } catch (const SqlError&) {
            return -1;
        }
    }

    QStringList journalLines(const QString& part) {
        QStringList found;
        for (const JournalLine& line : providers->journalProvider().lines())
            if (line.text().contains(part)) found << line.text();
        return found;
    }

    // Confirms and waits for the answer, answering the question with `answer` when it is asked.
    std::optional<bool> confirm(std::optional<bool> answer = std::nullopt) {
        QFuture<bool> confirmed = question.confirm();
        const bool settled = waitFor([&] { return confirmed.isFinished() || question.isOpen(); });
        if (!settled) return std::nullopt;
        if (question.isOpen()) {
            asked = question.text();
            if (!answer) return std::nullopt;
            question.answer(*answer);
        }
        if (!waitFor([&] { return confirmed.isFinished(); })) return std::nullopt;
        return confirmed.result();
    }

    FullDiskVfs vfs;
    std::unique_ptr<ProviderContainer> providers;
    QuitQuestion question{nullptr};
    bool windowShown = true;
    QString asked;
};

}  // namespace

TEST_F(QuitWithFramesWaiting, ATryThatStoresThemQuitsSilently) {
    FullDiskVfs::full = false;
    EXPECT_EQ(confirm(), std::optional<bool>(true));
    EXPECT_EQ(asked, "");
    EXPECT_EQ(storedTexts(), 35);
    EXPECT_EQ(journalLines("Выход: ").size(), 0);
    // Nothing more to do at the end.
    question.settleAtExit();
    EXPECT_EQ(journalLines("Выход: ").size(), 0);
}

TEST_F(QuitWithFramesWaiting, AFailedTryAsksWithTheCountAndTheAnswerDecides) {
    // "Отмена": the program stays, the texts still wait.
    EXPECT_EQ(confirm(false), std::optional<bool>(false));
    EXPECT_EQ(asked, "Не сохранено принятых пакетов: 34. Выйти всё равно?");
    EXPECT_EQ(QuitQuestion::title(), "Выход");
    EXPECT_FALSE(question.isOpen());
    EXPECT_EQ(providers->framePipeline().unstored(), 34);

    // The disk has room by the next try: the texts are stored, the program ends without a word.
    asked.clear();
    FullDiskVfs::full = false;
    EXPECT_EQ(confirm(), std::optional<bool>(true));
    EXPECT_EQ(asked, "");
    EXPECT_EQ(storedTexts(), 35);
}

TEST_F(QuitWithFramesWaiting, AFailedTryQuitsWhenTheUserSaysSoAndNothingIsToldTwice) {
    EXPECT_EQ(confirm(true), std::optional<bool>(true));
    EXPECT_EQ(asked, "Не сохранено принятых пакетов: 34. Выйти всё равно?");
    EXPECT_EQ(storedTexts(), 1);
    question.settleAtExit();
    EXPECT_EQ(journalLines("Выход: ").size(), 0) << "the user was told";
}

// The tray's "Выход" with the window hidden, and an end nobody confirmed (a signal): the loss is
// journalled with its count, once.
TEST_F(QuitWithFramesWaiting, WithoutTheWindowTheLossIsJournalledOnce) {
    windowShown = false;
    EXPECT_EQ(confirm(), std::optional<bool>(true));
    EXPECT_EQ(asked, "");
    EXPECT_EQ(journalLines("Выход: "), QStringList{"Выход: не сохранено принятых пакетов: 34"});
    question.settleAtExit();
    EXPECT_EQ(journalLines("Выход: ").size(), 1);
}

TEST_F(QuitWithFramesWaiting, AnEndNobodyConfirmedTriesOnceAndJournalsTheLoss) {
    question.settleAtExit();
    EXPECT_EQ(asked, "");
    EXPECT_EQ(journalLines("Выход: "), QStringList{"Выход: не сохранено принятых пакетов: 34"});
    question.settleAtExit();
    EXPECT_EQ(journalLines("Выход: ").size(), 1);
}

namespace {

class NoTray : public TrayBackend {
public:
    std::optional<QString> showIcon(const QString&, const QList<MenuItem>&) override { return std::nullopt; }
    void destroyIcon() override {}
    void popUpMenu() override {}
    bool showMessage(const QString&, const QString&) override { return false; }
};

class Window : public WindowBackend {
public:
    bool prevent = false;
    int destroyed = 0;
    bool isMinimised() const override { return false; }
    void restore() override {}
    void show() override {}
    void focus() override {}
    void hide() override {}
    void setPreventClose(bool on) override { prevent = on; }
    bool preventClose() const override { return prevent; }
    void destroy() override { ++destroyed; }
};

}  // namespace

// Each way out of the program asks first: the tray's "Выход", the answer "Выйти" to the close
// question, and a close of the window held back because frames wait; staying keeps the window.
TEST(DesktopTrayQuit, EveryWayOutIsConfirmedFirst) {
    const std::pair<const char*, std::function<void(DesktopTray&, TrayBackend&, Window&)>> ways[] = {
        {"tray exit", [](DesktopTray&, TrayBackend& tray, Window&) { emit tray.menuChosen("exit"); }},
        {"close question", [](DesktopTray&, TrayBackend&, Window& window) { emit window.closeRequested(); }},
        {"held close", [](DesktopTray&, TrayBackend&, Window& window) { emit window.quitRequested(); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        for (const bool go : {false, true}) {
            NoTray tray;
            Window window;
            int confirmations = 0;
            DesktopTray desktop(tray, window, {}, [] { return QtFuture::makeReadyFuture(std::optional<bool>(false)); });
            desktop.setConfirmQuit([&] {
                ++confirmations;
                return QtFuture::makeReadyFuture(go);
            });
            desktop.setCloseToTray(true);
            desktop.init();
            leave(desktop, tray, window);
            ASSERT_TRUE(runQueuedWork());
            EXPECT_EQ(confirmations, 1);
            EXPECT_EQ(window.destroyed, go ? 1 : 0);
        }
    }
}

}  // namespace quitquestion
