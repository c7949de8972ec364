#include "chat/ui/composer_controller.h"
#include "chat/ui/fake_clock.h"

#include "images/image_error.h"

#include <gtest/gtest.h>

#include <limits>

#include <QHash>
#include <QPromise>
#include <QSignalSpy>

namespace {

// A composer over fake ports: drafts in a map, parts answered by the test, pauses on a fake
// clock, uploads answered by the test.
struct ComposerRig {
    FakeClock clock;
    QHash<QString, QString> drafts;
    QStringList written;
    struct Sent {
        QString part;
        bool first;
        std::shared_ptr<QPromise<bool>> answer;
    };
    std::vector<Sent> sent;
    bool radioReady = true;
    std::shared_ptr<QPromise<QString>> upload;
    QString uploadedPath;
    std::unique_ptr<ComposerController> composer;

    ComposerRig() {
        ComposerController::Ports ports;
        ports.draft = [this](const QString& id) { return drafts.value(id); };
        ports.setDraft = [this](const QString& id, const QString& text) {
            if (text.isEmpty())
                drafts.remove(id);
            else
                drafts.insert(id, text);
        };
        ports.writeLevel = [this](int level) { written.append(QString::number(level)); };
        ports.canSendNow = [this] { return radioReady; };
        ports.send = [this](const QString& part, bool first) {
            auto answer = std::make_shared<QPromise<bool>>();
            answer->start();
            sent.push_back({part, first, answer});
            return answer->future();
        };
        ports.delay = clock.delay();
        ports.upload = [this](const QString& path) {
            uploadedPath = path;
            upload = std::make_shared<QPromise<QString>>();
            upload->start();
            return upload->future();
        };
        composer = std::make_unique<ComposerController>(ports);
        composer->setCanSend(true);
        composer->setChatId(QStringLiteral("longfast"));
    }

    void answer(std::size_t index, bool handed) {
        sent.at(index).answer->addResult(handed);
        sent.at(index).answer->finish();
        FakeClock::settle();
    }
};

// `count` words "a": 97 of them fill a numbered part of a split message.
QString letters(int count) { return QStringList(count, QStringLiteral("a")).join(QLatin1Char(' ')); }

QString words(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i) list.append(QStringLiteral("слово%1").arg(i % 10));
    return list.join(QLatin1Char(' '));
}

}  // namespace

TEST(ComposerController, CounterTextsFollowBytesAndParts) {
    struct Case {
        QString text;
        QString counter;
        bool error;
        bool valid;
    };
    const Case cases[] = {
        {QString(200, QLatin1Char('a')), QStringLiteral("200 / 200"), false, true},
        {QString(201, QLatin1Char('a')), QStringLiteral("201 байт · уйдёт 2 сообщениями"), false, true},
        {QStringLiteral("   \n  "), QString(), false, false},
        {words(120), QStringLiteral("Слишком длинно: больше 5 сообщений"), true, false},
        // The most a text may be split into, and one word more.
        {letters(97 * 5), QStringLiteral("969 байт · уйдёт 5 сообщениями"), false, true},
        {letters(97 * 5 + 1), QStringLiteral("Слишком длинно: больше 5 сообщений"), true, false},
    };
    for (const Case& c : cases) {
        ComposerRig rig;
        rig.composer->setText(c.text);
        EXPECT_EQ(rig.composer->counterText(), c.counter) << c.text.left(20).toStdString();
        EXPECT_EQ(rig.composer->counterError(), c.error);
        EXPECT_EQ(rig.composer->valid(), c.valid);
        EXPECT_EQ(rig.composer->sendEnabled(), c.valid);
        rig.composer->submit();
        EXPECT_EQ(rig.sent.empty(), !c.valid) << "only a valid text is sent";
    }
    EXPECT_EQ(ComposerController::counterTextFor(143, 1), QStringLiteral("143 / 200"));
}

TEST(ComposerController, SixPartsNeverSendAndRadioOffNeither) {
    ComposerRig rig;
    rig.composer->setText(words(120));
    ASSERT_GT(rig.composer->partCount(), 5);
    rig.composer->submit();
    EXPECT_TRUE(rig.sent.empty());

    rig.composer->setText(QStringLiteral("привет"));
    rig.radioReady = false;
    rig.composer->setCanSend(false);
    EXPECT_EQ(rig.composer->hint(), QStringLiteral("Подключитесь к ноде, чтобы писать"));
    EXPECT_FALSE(rig.composer->sendEnabled());
    rig.composer->submit();
    EXPECT_TRUE(rig.sent.empty());
    rig.composer->setCanSend(true);
    EXPECT_EQ(rig.composer->hint(), QStringLiteral("Сообщение"));
}

TEST(ComposerController, PartsLeaveFourSecondsApartAndTheFieldClears) {
    ComposerRig rig;
    const QString text = words(40);
    rig.composer->setText(text);
    const int parts = rig.composer->partCount();
    ASSERT_EQ(parts, 3);
    rig.composer->submit();
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_TRUE(rig.sent[0].first);
    EXPECT_EQ(rig.composer->progressText(), QStringLiteral("0/3"));
    rig.answer(0, true);
    EXPECT_EQ(rig.composer->progressText(), QStringLiteral("1/3"));

    rig.clock.advance(std::chrono::milliseconds(3999));
    EXPECT_EQ(rig.sent.size(), 1u) << "the second part waits 4 s";
    rig.clock.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(rig.sent.size(), 2u);
    EXPECT_FALSE(rig.sent[1].first);
    rig.answer(1, true);
    rig.clock.advance(ComposerController::partPause);
    ASSERT_EQ(rig.sent.size(), 3u);
    rig.answer(2, true);
    EXPECT_FALSE(rig.composer->sending());
    EXPECT_TRUE(rig.composer->text().isEmpty());
    EXPECT_FALSE(rig.drafts.contains(QStringLiteral("longfast")));
}

TEST(ComposerController, RefusedSecondPartKeepsTheTextAndSaysHowFarItGot) {
    ComposerRig rig;
    const QString text = words(40);
    rig.composer->setText(text);
    QSignalSpy toasts(rig.composer.get(), &ComposerController::toast);
    rig.composer->submit();
    rig.answer(0, true);
    rig.clock.advance(ComposerController::partPause);
    rig.answer(1, false);
    rig.clock.advance(ComposerController::partPause * 3);
    EXPECT_EQ(rig.sent.size(), 2u) << "nothing after the refused part";
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0][0].toString(), QStringLiteral("Отправлено 1 из 3"));
    EXPECT_EQ(rig.composer->text(), text);
    EXPECT_FALSE(rig.composer->sending());
}

TEST(ComposerController, CancelledFirstPartSendsNothingAndSaysNothing) {
    ComposerRig rig;
    rig.composer->setText(QStringLiteral("ping"));
    QSignalSpy toasts(rig.composer.get(), &ComposerController::toast);
    rig.composer->submit();
    rig.answer(0, false);
    EXPECT_EQ(toasts.size(), 0);
    EXPECT_EQ(rig.composer->text(), QStringLiteral("ping"));
}

TEST(ComposerController, TextTypedWhileSendingStays) {
    ComposerRig rig;
    rig.composer->setText(words(40));
    rig.composer->submit();
    rig.answer(0, true);
    rig.composer->setText(QStringLiteral("следующее сообщение"));
    rig.clock.advance(ComposerController::partPause);
    rig.answer(1, true);
    rig.clock.advance(ComposerController::partPause);
    rig.answer(2, true);
    EXPECT_TRUE(rig.sent[1].part.startsWith(QStringLiteral("[2/3] ")));
    EXPECT_EQ(rig.composer->text(), QStringLiteral("следующее сообщение"));
    EXPECT_EQ(rig.drafts.value(QStringLiteral("longfast")), QStringLiteral("следующее сообщение"));
}

// What stays in the field once every part went out: what was typed after the sent text, not the
// sent text again (Enter would send it twice).
TEST(ComposerController, TheSentTextLeavesTheFieldAndWhatWasTypedAfterItStays) {
    struct Case {
        const char* name;
        QString sent;
        QString field;
        QString kept;
    };
    const Case cases[] = {
        {"unchanged", "привет", "привет", ""},
        {"after a blank", "привет", "привет как дела", "как дела"},
        {"after a line break", "привет", "привет\nкак дела", "как дела"},
        {"after several separators", "привет", "привет \n\n\tкак дела", "как дела"},
        {"only a separator typed", "привет", "привет\n ", ""},
        {"glued to the sent text", "привет", "приветик", "ик"},
        {"sent with a trailing blank", "привет ", "привет как дела", "как дела"},
        {"its trailing blank taken back", "привет ", "привет\nкак дела", "как дела"},
        {"the field's leading blanks", "  привет", "  привет, как дела", ", как дела"},
        {"the line break typed kept inside", "привет", "привет\nраз\nдва", "раз\nдва"},
        {"edited", "привет", "Привет как дела", "Привет как дела"},
        {"cut", "привет", "прив", "прив"},
        {"typed in front", "привет", "эй привет", "эй привет"},
        {"replaced", "привет", "другое", "другое"},
    };
    for (const Case& c : cases) EXPECT_EQ(ComposerController::afterSent(c.field, c.sent), c.kept) << c.name;
}

TEST(ComposerController, TextTypedAfterTheSentOneStaysAloneWithTheCursorInIt) {
    ComposerRig rig;
    const QString text = words(40);
    rig.composer->setText(text);
    rig.composer->setCursorPosition(int(text.size()));
    rig.composer->submit();
    rig.answer(0, true);
    // Typed during the pause, at the end, then the cursor put back two characters.
    const QString typed = QStringLiteral("\nследующее");
    rig.composer->setText(text + typed);
    rig.composer->setCursorPosition(int((text + typed).size()) - 2);
    rig.clock.advance(ComposerController::partPause);
    rig.answer(1, true);
    rig.clock.advance(ComposerController::partPause);
    QSignalSpy cursorMoves(rig.composer.get(), &ComposerController::cursorPositionChanged);
    rig.answer(2, true);
    EXPECT_FALSE(rig.composer->sending());
    EXPECT_EQ(rig.composer->text(), QStringLiteral("следующее"));
    EXPECT_EQ(rig.drafts.value(QStringLiteral("longfast")), QStringLiteral("следующее"));
    EXPECT_EQ(rig.composer->cursorPosition(), 7) << "the cursor stays between the same characters";
    EXPECT_EQ(cursorMoves.size(), 1);
    EXPECT_TRUE(rig.composer->valid());
    // Enter sends the new text only.
    rig.composer->submit();
    ASSERT_EQ(rig.sent.size(), 4u);
    EXPECT_EQ(rig.sent[3].part, QStringLiteral("следующее"));
}

TEST(ComposerController, ZipLevelShownClampedAndATapStoresTheNext) {
    struct Case {
        int stored;
        int shown;
        QString next;
    };
    // A stored text that is no number reads as 0 before it gets here.
    const Case cases[] = {{7, 3, "0"},
                          {-2, 0, "3"},
                          {0, 0, "1"},
                          {3, 3, "0"},
                          {1, 1, "2"},
                          {std::numeric_limits<int>::max(), 3, "0"},
                          {std::numeric_limits<int>::min(), 0, "1"}};
    for (const Case& c : cases) {
        ComposerRig rig;
        rig.composer->setLevel(c.stored);
        EXPECT_EQ(rig.composer->zipLevel(), c.shown) << c.stored;
        rig.composer->cycleZip();
        EXPECT_EQ(rig.written, QStringList{c.next}) << c.stored;
    }
    ComposerRig rig;
    rig.composer->setLevel(0);
    EXPECT_EQ(rig.composer->zipTooltip(), QStringLiteral("GlyphZip выключен"));
    rig.composer->setLevel(3);
    EXPECT_EQ(rig.composer->zipTooltip(), QStringLiteral("Уровень 3: максимальное сжатие"));
}

TEST(ComposerController, HigherLevelCanLowerTheByteCount) {
    ComposerRig rig;
    rig.composer->setText(QStringLiteral("Привет, как дела? Это проверка сжатия текста."));
    const int plain = rig.composer->byteCount();
    rig.composer->setLevel(3);
    EXPECT_LT(rig.composer->byteCount(), plain);
}

TEST(ComposerController, DraftsBelongToTheirChat) {
    ComposerRig rig;
    rig.composer->setText(QStringLiteral("недописанное"));
    rig.composer->setChatId(QStringLiteral("dm:5"));
    EXPECT_TRUE(rig.composer->text().isEmpty());
    rig.composer->setText(QStringLiteral("другое"));
    rig.composer->setChatId(QStringLiteral("longfast"));
    EXPECT_EQ(rig.composer->text(), QStringLiteral("недописанное"));
    rig.composer->setText(QString());
    EXPECT_FALSE(rig.drafts.contains(QStringLiteral("longfast")));
}

TEST(ComposerController, PictureAddressJoinsTheText) {
    EXPECT_EQ(ComposerController::withAddress("hello", "https://i/x.png"), QStringLiteral("hello https://i/x.png"));
    EXPECT_EQ(ComposerController::withAddress("hello\n", "https://i/x.png"), QStringLiteral("hello\nhttps://i/x.png"));
    EXPECT_EQ(ComposerController::withAddress("hello ", "https://i/x.png"), QStringLiteral("hello https://i/x.png"));
    EXPECT_EQ(ComposerController::withAddress("", "https://i/x.png"), QStringLiteral("https://i/x.png"));

    ComposerRig rig;
    rig.composer->setText(QStringLiteral("hello"));
    rig.composer->setCursorPosition(2);
    QSignalSpy toasts(rig.composer.get(), &ComposerController::toast);
    QSignalSpy focus(rig.composer.get(), &ComposerController::focusRequested);
    rig.composer->attachFile(QStringLiteral("file:///tmp/cat%20photo.png"));
    EXPECT_EQ(rig.uploadedPath, QStringLiteral("/tmp/cat photo.png"));
    EXPECT_TRUE(rig.composer->uploading());
    rig.upload->addResult(QStringLiteral("https://img.example/abc.png"));
    rig.upload->finish();
    FakeClock::settle();
    EXPECT_FALSE(rig.composer->uploading());
    EXPECT_EQ(rig.composer->text(), QStringLiteral("hello https://img.example/abc.png"));
    EXPECT_EQ(rig.composer->cursorPosition(), rig.composer->text().size()) << "the next key goes after the address";
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0][0].toString(), QStringLiteral("Картинка загружена, хранится 3 дня"));
    EXPECT_EQ(toasts[0][1].toInt(), 1);
    rig.clock.advance(ComposerController::refocusPause);
    EXPECT_EQ(focus.size(), 1);
}

TEST(ComposerController, FailedUploadSaysWhyAndKeepsTheText) {
    ComposerRig rig;
    rig.composer->setText(QStringLiteral("hello"));
    QSignalSpy toasts(rig.composer.get(), &ComposerController::toast);
    rig.composer->attachFile(QStringLiteral("/tmp/huge.png"));
    rig.upload->setException(std::make_exception_ptr(ImageError(QStringLiteral("Картинка больше 10 МБ"))));
    rig.upload->finish();
    FakeClock::settle();
    EXPECT_EQ(rig.composer->text(), QStringLiteral("hello"));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0][0].toString(), QStringLiteral("Картинка больше 10 МБ"));
    EXPECT_EQ(toasts[0][1].toInt(), 2);
    EXPECT_FALSE(rig.composer->uploading());
}

TEST(ComposerController, ClosedPickerUploadsNothing) {
    ComposerRig rig;
    QSignalSpy focus(rig.composer.get(), &ComposerController::focusRequested);
    rig.composer->attachFile(QString());
    EXPECT_FALSE(rig.upload);
    rig.clock.advance(ComposerController::refocusPause);
    EXPECT_EQ(focus.size(), 1);
}
