/*
 * Checks ComposerController, which measures the text being typed, sends it in up to five parts and
 * looks after drafts, the compression level and picture uploads. ComposerRig stands in for the
 * outside: drafts sit in a map, pauses run on a fake clock, and each part sent or file uploaded
 * leaves a promise for the test to answer. A sending test calls submit(), answers a part, advances
 * the clock by the pause and goes on with the next index, because a part waits both for the answer
 * to the one before it and for the pause. The measuring tests compare the counter with GlyphZip,
 * MessageSplit and messageBytes applied directly.
 */
#include "chat/ui/composer_controller.h"
#include "chat/ui/fake_clock.h"

#include "chat/glyph_zip.h"
#include "images/image_error.h"
#include "mesh/message_bytes.h"
#include "mesh/message_split.h"

#include <gtest/gtest.h>

#include <limits>

#include <QHash>
#include <QPromise>
#include <QSignalSpy>

namespace {

// A composer over fake ports: drafts in a map, parts answered by the test, pauses on a fake
// clock, uploads answered by the test.
struct ComposerRig {
    // What the ports reach through this is declared before composer and so outlives it. The rig
    // must not be moved once built, as the ports keep its address.
    FakeClock clock;
    QHash<QString, QString> drafts;
    QStringList written;
    // One call of the send port. The answer is true when the part was handed over and false when
    // it was refused or cancelled; until then the composer counts as sending.
    struct Sent {
        QString part;
        bool first;
        std::shared_ptr<QPromise<bool>> answer;
    };
    std::vector<Sent> sent;
    // Feeds the canSendNow port. It is separate from setCanSend(), which drives the hint and the
    // button, so a test that plays a lost link changes both.
    bool radioReady = true;
    std::shared_ptr<QPromise<QString>> upload;
    QString uploadedPath;
    std::unique_ptr<ComposerController> composer;

    ComposerRig() {
        ComposerController::Ports ports;
        ports.draft = [this](const QString& id) { return drafts.value(id); };
        ports.setDraft = [this](const QString& id, const QString& text) {
            // An empty text removes the entry instead of storing a blank one, so contains() tells
            // whether a chat has a draft at all.
            if (text.isEmpty())
                drafts.remove(id);
            else
                drafts.insert(id, text);
        };
        // The level is recorded but not handed back through setLevel(), so a test that wants the
        // new level in force has to set it itself.
        ports.writeLevel = [this](int level) { written.append(QString::number(level)); };
        ports.canSendNow = [this] { return radioReady; };
        ports.send = [this](const QString& part, bool first) {
            auto answer = std::make_shared<QPromise<bool>>();
            answer->start();
            sent.push_back({part, first, answer});
            return answer->future();
        };
        // Pauses elapse when a test advances the clock, so a wait of seconds costs no real time
        // and can be checked to the millisecond.
        ports.delay = clock.delay();
        ports.upload = [this](const QString& path) {
            uploadedPath = path;
            // One upload is kept at a time: a second one replaces this promise, and a promise
            // destroyed unfinished cancels its future.
            upload = std::make_shared<QPromise<QString>>();
            upload->start();
            return upload->future();
        };
        composer = std::make_unique<ComposerController>(ports);
        composer->setCanSend(true);
        // "longfast" is the key under which the tests look up this composer's draft.
        composer->setChatId(QStringLiteral("longfast"));
    }

    void answer(std::size_t index, bool handed) {
        // at() throws on an index out of range, so answering a part that was not sent fails the
        // test instead of reading past the end.
        sent.at(index).answer->addResult(handed);
        sent.at(index).answer->finish();
        FakeClock::settle();
    }
};

// `count` words "a": 97 of them fill a numbered part of a split message.
QString letters(int count) { return QStringList(count, QStringLiteral("a")).join(QLatin1Char(' ')); }

// The words run from "слово0" to "слово9", each 11 bytes in UTF-8. words(40) is 40 × 11 + 39
// blanks = 479 bytes, which makes three parts, and words(120) is 1439 bytes, more than five can
// carry.
QString words(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i) list.append(QStringLiteral("слово%1").arg(i % 10));
    return list.join(QLatin1Char(' '));
}

// `count` times the word, blank-separated.
QString repeated(const QString& word, int count) { return QStringList(count, word).join(QLatin1Char(' ')); }

// A pasted document: Cyrillic and Latin words in lines, `size` characters.
QString document(qsizetype size) {
    // Seven words against a line break after each 37th: the two numbers share no factor, so the
    // breaks fall after different words.
    static const QStringList words = {QStringLiteral("привет"), QStringLiteral("mesh"), QStringLiteral("сигнал"),
                                      QStringLiteral("LoRa"),   QStringLiteral("ёлка"), QStringLiteral("щука,"),
                                      QStringLiteral("42")};
    QString text;
    for (int i = 0; text.size() < size; ++i)
        text += words.at(i % words.size()) + (i % 37 == 36 ? QLatin1Char('\n') : QLatin1Char(' '));
    // The loop ends at or past the size, so the cut makes the length exact and may fall inside a
    // word.
    text.truncate(size);
    return text;
}

}  // namespace

// What the counter and the send button are made from, against the plain measure (the whole text
// compressed and split as it is sent) at each level, for texts about the most that fits in five
// messages: those of five parts or fewer exactly as the plain measure; those of more as too long.
TEST(ComposerController, ShapeOfTextsAboutFivePartsIsThePlainMeasureAtEachLevel) {
    // Many cases come in pairs around the limit. A part sent alone has 200 bytes; a numbered one
    // gives 6 of them to a prefix such as "[2/3] " and keeps 194. So 485 words "a" fill five parts
    // of 97 and one more needs a sixth, and one word of 970 letters is 5 × 194 bytes while 971 is
    // a byte too many. 970 Cyrillic "о" are 1940 bytes at level 0 and too long there.
    struct Case {
        const char* name;
        QString text;
    };
    // Five parts carry at most 5 × 194 bytes of the text itself (their numbers take the rest).
    const Case cases[] = {
        {"empty", QString()},
        {"blank", QStringLiteral("  \n\t ")},
        {"one part", QString(200, QLatin1Char('a'))},
        {"two parts", QString(201, QLatin1Char('a'))},
        {"97 × 5 words", letters(97 * 5)},
        {"97 × 5 + 1 words", letters(97 * 5 + 1)},
        {"one word of 970", QString(970, QLatin1Char('a'))},
        {"one word of 971", QString(971, QLatin1Char('a'))},
        {"970 Cyrillic о", QString(970, QChar(u'о'))},
        {"971 Cyrillic о", QString(971, QChar(u'о'))},
        {"970 Cyrillic о in blanks", QStringLiteral("   ") + QString(970, QChar(u'о')) + QStringLiteral(" \n")},
        // Five parts at levels 1, 2 and 3, and a word more.
        {"words that shrink from level 1", repeated(QStringLiteral("огород"), 105)},
        {"words that shrink from level 1, one more", repeated(QStringLiteral("огород"), 106)},
        {"words that shrink from level 2", repeated(QStringLiteral("кирпич"), 105)},
        {"words that shrink from level 2, one more", repeated(QStringLiteral("кирпич"), 106)},
        {"words that shrink at level 3", repeated(QStringLiteral("стекло"), 120)},
        {"words that shrink at level 3, one more", repeated(QStringLiteral("стекло"), 121)},
        {"words that do not shrink", repeated(QStringLiteral("жыя"), 135)},
        {"words that do not shrink, one more", repeated(QStringLiteral("жыя"), 136)},
        {"emoji", repeated(QStringLiteral("👍"), 195)},
        {"emoji, one more", repeated(QStringLiteral("👍"), 196)},
        {"lone surrogates", QString(600, QChar(0xD83D)) + QLatin1Char(' ') + QString(600, QChar(0xDC4D))},
        {"two words far apart", QStringLiteral("a") + QString(5000, QLatin1Char(' ')) + QStringLiteral("b")},
        {"ideographic blanks", repeated(QStringLiteral("слово\u3000слово"), 80)},
        {"em dashes", repeated(QStringLiteral("—"), 480)},
    };
    // Guards the table itself: if no text fitted only thanks to compression, measuring the
    // uncompressed text would pass unnoticed.
    bool fitOnlyCompressed = false;
    for (int level : {0, 1, 2, 3}) {
        // One rig serves all the texts of a level, so a shape left over from the text before would
        // show up as a wrong count.
        ComposerRig rig;
        rig.composer->setLevel(level);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at level " << level);
            // The reference follows the order of sending: trim, then compress, then count and
            // split that same outgoing text. Counting c.text as typed would include outer blanks
            // that are not sent.
            const QString outgoing = GlyphZip::apply(c.text.trimmed(), level);
            const int bytes = messageBytes(outgoing);
            const int parts = int(MessageSplit::split(outgoing).size());
            rig.composer->setText(c.text);
            // Blank texts come here too: with 0 parts they are not valid, yet the counter shows no
            // error for them.
            if (parts <= ComposerController::maxParts) {
                EXPECT_EQ(rig.composer->byteCount(), bytes);
                EXPECT_EQ(rig.composer->partCount(), parts);
                EXPECT_EQ(rig.composer->counterText(), ComposerController::counterTextFor(bytes, parts));
                EXPECT_FALSE(rig.composer->counterError());
                EXPECT_EQ(rig.composer->valid(), parts > 0);
                EXPECT_EQ(rig.composer->parts(), MessageSplit::split(outgoing));
                // Set when the trimmed text would need more than five parts uncompressed but fits
                // at this level.
                if (level > 0 && parts > 0 &&
                    MessageSplit::split(c.text.trimmed()).size() > ComposerController::maxParts)
                    fitOnlyCompressed = true;
            } else {
                // Past the limit no exact numbers are promised, since measuring may stop early.
                // The parts must exceed five, and the bytes lie between 1 and the full count.
                EXPECT_GT(rig.composer->partCount(), ComposerController::maxParts);
                EXPECT_GT(rig.composer->byteCount(), 0);
                EXPECT_LE(rig.composer->byteCount(), bytes);
                EXPECT_EQ(rig.composer->counterText(), QStringLiteral("Слишком длинно: больше 5 сообщений"));
                EXPECT_TRUE(rig.composer->counterError());
                EXPECT_FALSE(rig.composer->valid());
            }
            // The parts alone decide here, because the rig may send and no sending is under way.
            EXPECT_EQ(rig.composer->sendEnabled(), parts >= 1 && parts <= ComposerController::maxParts);
        }
    }
    EXPECT_TRUE(fitOnlyCompressed) << "no case fits in five parts only once compressed";
}

// A text that cannot go out in five messages is compressed and split only as far as that is
// certain: a megabyte pasted is measured by its first thousand or so characters, at every level.
TEST(ComposerController, ATextTooLongForFivePartsIsMeasuredOnlyUntilThatIsCertain) {
    // Seven words with their separators take 38 characters and 58 bytes in UTF-8, so this text
    // comes to some 800 000 bytes.
    const QString pasted = document(525288);
    // -1 and 7 lie outside the levels 0 to 3, and the measure has to cope with them as well.
    for (int level : {-1, 0, 1, 2, 3, 7}) {
        SCOPED_TRACE(level);
        const ComposerController::Shape shape = ComposerController::shapeOf(pasted, level);
        // Six stands for "more than five": the real number of parts is far higher and is not
        // worked out.
        EXPECT_EQ(shape.parts, ComposerController::maxParts + 1);
        // measured is how many characters of the text were looked at, here under 1500 of 525288.
        EXPECT_LT(shape.measured, 1500);
        // The outgoing text up to there: at least a byte a non-blank character, fewer than all.
        EXPECT_GT(shape.bytes, ComposerController::maxParts * 194);
        EXPECT_LT(shape.bytes, messageBytes(GlyphZip::apply(pasted, level)));
    }
    // Blanks carry nothing past a cut: a long text of few words is measured whole.
    const QString sparse = QStringLiteral("a") + QString(100000, QLatin1Char(' ')) + QStringLiteral("b");
    const ComposerController::Shape shape = ComposerController::shapeOf(sparse, 0);
    // Two letters with 100000 blanks between them make two parts. Nothing before the end shows the
    // text to be too long or short enough, so all 100002 characters are looked at.
    EXPECT_EQ(shape.parts, 2);
    EXPECT_EQ(shape.measured, sparse.size());
}

// Keys typed into a text already too long change nothing on the screen: the screen is not told
// to read the counter and the send button again. The draft follows every key all the same.
TEST(ComposerController, KeysTypedIntoATextTooLongTellTheScreenNothing) {
    ComposerRig rig;
    // The spy starts on an empty field, so the paste itself is the one change it counts.
    QSignalSpy shapes(rig.composer.get(), &ComposerController::shapeChanged);
    QString text = document(525288);
    rig.composer->setText(text);
    EXPECT_EQ(shapes.size(), 1);
    EXPECT_EQ(rig.composer->counterText(), QStringLiteral("Слишком длинно: больше 5 сообщений"));
    EXPECT_FALSE(rig.composer->sendEnabled());
    // A letter, a blank and a letter of another alphabet: whatever the key, the text stays too
    // long and the counter keeps its words.
    for (const QString& key : {QStringLiteral("ж"), QStringLiteral(" "), QStringLiteral("z")}) {
        text += key;
        rig.composer->setText(text);
        EXPECT_EQ(rig.drafts.value(QStringLiteral("longfast")), text);
    }
    // Takes back the last two keys. Deleting is as silent as typing while the text remains too
    // long.
    text.chop(2);
    rig.composer->setText(text);
    EXPECT_EQ(rig.drafts.value(QStringLiteral("longfast")), text);
    EXPECT_EQ(shapes.size(), 1) << "the screen was told of a change it does not show";
    EXPECT_FALSE(rig.composer->sendEnabled());
    // The button is off, but submit() can still be called, so it has to refuse by itself.
    rig.composer->submit();
    EXPECT_TRUE(rig.sent.empty());

    // Most of it deleted: the counter and the button follow.
    text.truncate(300);
    rig.composer->setText(text);
    EXPECT_EQ(shapes.size(), 2);
    // These 300 characters are 460 bytes in UTF-8, more than two parts of 194 carry, hence three.
    // No level was set on this rig, so the text is split as it stands.
    const QStringList parts = MessageSplit::split(text);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(rig.composer->counterText(),
              ComposerController::counterTextFor(messageBytes(text.trimmed()), int(parts.size())));
    EXPECT_TRUE(rig.composer->sendEnabled());
    EXPECT_FALSE(rig.composer->counterError());
}

TEST(ComposerController, CounterTextsFollowBytesAndParts) {
    // 200 bytes go out as one message without a number and are counted against the limit; byte 201
    // makes two messages, and the counter names their number instead. letters(485) is 485 letters
    // and 484 blanks, 969 bytes. Blank text shows no counter and is not valid, though it is no
    // error either.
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
        // Called for the invalid texts as well, to show that nothing reaches the send port.
        rig.composer->submit();
        EXPECT_EQ(rig.sent.empty(), !c.valid) << "only a valid text is sent";
    }
    // The wording comes from the two numbers alone, so it can be checked without a composer or a
    // text.
    EXPECT_EQ(ComposerController::counterTextFor(143, 1), QStringLiteral("143 / 200"));
}

TEST(ComposerController, SixPartsNeverSendAndRadioOffNeither) {
    ComposerRig rig;
    rig.composer->setText(words(120));
    ASSERT_GT(rig.composer->partCount(), 5);
    // Nothing goes out at all: a text of six parts is not sent as far as its first five.
    rig.composer->submit();
    EXPECT_TRUE(rig.sent.empty());

    rig.composer->setText(QStringLiteral("привет"));
    // Both sides of the lost link are switched off, the port that is asked and the value that is
    // shown.
    rig.radioReady = false;
    rig.composer->setCanSend(false);
    EXPECT_EQ(rig.composer->hint(), QStringLiteral("Подключитесь к ноде, чтобы писать"));
    EXPECT_FALSE(rig.composer->sendEnabled());
    rig.composer->submit();
    EXPECT_TRUE(rig.sent.empty());
    // radioReady is still false here, so the hint follows setCanSend() alone.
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
    // The first part leaves within submit(), with no pause ahead of it.
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_TRUE(rig.sent[0].first);
    // The progress counts the parts answered, not those sent: one is on its way and it still reads
    // 0.
    EXPECT_EQ(rig.composer->progressText(), QStringLiteral("0/3"));
    rig.answer(0, true);
    EXPECT_EQ(rig.composer->progressText(), QStringLiteral("1/3"));

    // The pause runs from the answer to the part before. One millisecond short of 4 s nothing
    // leaves, and the next millisecond sends it.
    rig.clock.advance(std::chrono::milliseconds(3999));
    EXPECT_EQ(rig.sent.size(), 1u) << "the second part waits 4 s";
    rig.clock.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(rig.sent.size(), 2u);
    // The flag is true for part 0 alone, so the receiver of the port can tell a new message from
    // its continuation.
    EXPECT_FALSE(rig.sent[1].first);
    rig.answer(1, true);
    rig.clock.advance(ComposerController::partPause);
    ASSERT_EQ(rig.sent.size(), 3u);
    rig.answer(2, true);
    // No pause follows the last part: sending ends with its answer.
    EXPECT_FALSE(rig.composer->sending());
    EXPECT_TRUE(rig.composer->text().isEmpty());
    // Clearing the field clears the draft too, so the sent text does not come back when the chat
    // is opened again.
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
    // Three more pauses show that no timer is left that would send the third part later.
    rig.clock.advance(ComposerController::partPause * 3);
    EXPECT_EQ(rig.sent.size(), 2u) << "nothing after the refused part";
    ASSERT_EQ(toasts.size(), 1);
    // Counts the parts handed over, 1, not the 2 that were tried.
    EXPECT_EQ(toasts[0][0].toString(), QStringLiteral("Отправлено 1 из 3"));
    // The whole text stays, with the part that already went out, so the user can try again or edit
    // it.
    EXPECT_EQ(rig.composer->text(), text);
    EXPECT_FALSE(rig.composer->sending());
}

TEST(ComposerController, CancelledFirstPartSendsNothingAndSaysNothing) {
    ComposerRig rig;
    rig.composer->setText(QStringLiteral("ping"));
    QSignalSpy toasts(rig.composer.get(), &ComposerController::toast);
    rig.composer->submit();
    // Refused before anything went out, so there is no partial progress to report and no toast,
    // unlike a refusal of the second part.
    rig.answer(0, false);
    EXPECT_EQ(toasts.size(), 0);
    EXPECT_EQ(rig.composer->text(), QStringLiteral("ping"));
}

TEST(ComposerController, TextTypedWhileSendingStays) {
    ComposerRig rig;
    rig.composer->setText(words(40));
    rig.composer->submit();
    rig.answer(0, true);
    // The parts were cut when submit() was called, so changing the field now does not touch them:
    // the second still leaves as "[2/3] " of the old text.
    rig.composer->setText(QStringLiteral("следующее сообщение"));
    rig.clock.advance(ComposerController::partPause);
    rig.answer(1, true);
    rig.clock.advance(ComposerController::partPause);
    rig.answer(2, true);
    EXPECT_TRUE(rig.sent[1].part.startsWith(QStringLiteral("[2/3] ")));
    // The new text does not begin with the sent one, so the end of sending leaves the field and
    // its draft alone.
    EXPECT_EQ(rig.composer->text(), QStringLiteral("следующее сообщение"));
    EXPECT_EQ(rig.drafts.value(QStringLiteral("longfast")), QStringLiteral("следующее сообщение"));
}

// What stays in the field once every part went out: what was typed after the sent text, not the
// sent text again (Enter would send it twice).
TEST(ComposerController, TheSentTextLeavesTheFieldAndWhatWasTypedAfterItStays) {
    // sent is the text at submit(), field what stands there once the last part went out. If the
    // field begins with the sent text, its trailing blanks aside, that beginning and the blanks
    // after it are cut: "привет\nкак дела" keeps "как дела". Otherwise the field stays whole, as
    // with "прив" or a changed capital letter. Blanks further in are kept, so "раз\nдва" does not
    // lose its line break.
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
    // Set up after the test's own cursor moves, so it counts just the move caused by cutting the
    // sent text.
    QSignalSpy cursorMoves(rig.composer.get(), &ComposerController::cursorPositionChanged);
    rig.answer(2, true);
    EXPECT_FALSE(rig.composer->sending());
    EXPECT_EQ(rig.composer->text(), QStringLiteral("следующее"));
    EXPECT_EQ(rig.drafts.value(QStringLiteral("longfast")), QStringLiteral("следующее"));
    // With n characters sent and 10 typed, the cursor stood at n + 8. The cut takes the sent text
    // and the line break, n + 1 characters, which leaves 7.
    EXPECT_EQ(rig.composer->cursorPosition(), 7) << "the cursor stays between the same characters";
    EXPECT_EQ(cursorMoves.size(), 1);
    EXPECT_TRUE(rig.composer->valid());
    // Enter sends the new text only.
    rig.composer->submit();
    // Index 3 follows the three parts of the first text. The new one fits in a single message and
    // so carries no number.
    ASSERT_EQ(rig.sent.size(), 4u);
    EXPECT_EQ(rig.sent[3].part, QStringLiteral("следующее"));
}

TEST(ComposerController, ZipLevelShownClampedAndATapStoresTheNext) {
    struct Case {
        // The next level follows from the stored value, not from the one shown: it is one more,
        // wrapped into 0 to 3. So 7 is shown as 3 and leads to 0, while -2 is shown as 0 but leads
        // to 3. The two ends of int are there because a plain addition would overflow at the
        // largest.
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
        // A new rig for each case keeps written down to the one level this tap stored.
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
    // The text is not set again: changing the level has to measure it anew by itself.
    rig.composer->setLevel(3);
    EXPECT_LT(rig.composer->byteCount(), plain);
}

TEST(ComposerController, DraftsBelongToTheirChat) {
    ComposerRig rig;
    rig.composer->setText(QStringLiteral("недописанное"));
    // Switching chats loads the draft of the new one, and a chat without a draft starts with an
    // empty field. The unfinished text waits under its own id.
    rig.composer->setChatId(QStringLiteral("dm:5"));
    EXPECT_TRUE(rig.composer->text().isEmpty());
    rig.composer->setText(QStringLiteral("другое"));
    rig.composer->setChatId(QStringLiteral("longfast"));
    EXPECT_EQ(rig.composer->text(), QStringLiteral("недописанное"));
    // An emptied field removes the draft instead of keeping an empty one.
    rig.composer->setText(QString());
    EXPECT_FALSE(rig.drafts.contains(QStringLiteral("longfast")));
}

TEST(ComposerController, PictureAddressJoinsTheText) {
    // A blank is put before the address unless the text is empty or already ends in a blank or
    // line break.
    EXPECT_EQ(ComposerController::withAddress("hello", "https://i/x.png"), QStringLiteral("hello https://i/x.png"));
    EXPECT_EQ(ComposerController::withAddress("hello\n", "https://i/x.png"), QStringLiteral("hello\nhttps://i/x.png"));
    EXPECT_EQ(ComposerController::withAddress("hello ", "https://i/x.png"), QStringLiteral("hello https://i/x.png"));
    EXPECT_EQ(ComposerController::withAddress("", "https://i/x.png"), QStringLiteral("https://i/x.png"));

    ComposerRig rig;
    rig.composer->setText(QStringLiteral("hello"));
    // The cursor stands inside "hello", yet the address has to go to the end and not split the
    // word, and the cursor follows it there.
    rig.composer->setCursorPosition(2);
    QSignalSpy toasts(rig.composer.get(), &ComposerController::toast);
    QSignalSpy focus(rig.composer.get(), &ComposerController::focusRequested);
    // A file URL is turned into a local path before the upload, with %20 decoded to a blank.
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
    // The second argument sets the kinds of toast apart: 1 for a finished upload here, 2 for a
    // failed one.
    EXPECT_EQ(toasts[0][1].toInt(), 1);
    // Focus goes back to the field after a short pause, which passes only when the clock is
    // advanced.
    rig.clock.advance(ComposerController::refocusPause);
    EXPECT_EQ(focus.size(), 1);
}

TEST(ComposerController, FailedUploadSaysWhyAndKeepsTheText) {
    ComposerRig rig;
    rig.composer->setText(QStringLiteral("hello"));
    QSignalSpy toasts(rig.composer.get(), &ComposerController::toast);
    // A plain path is taken as well as a file URL.
    rig.composer->attachFile(QStringLiteral("/tmp/huge.png"));
    // The exception travels through the future to the composer, and its text becomes the toast
    // word for word.
    rig.upload->setException(std::make_exception_ptr(ImageError(QStringLiteral("Картинка больше 10 МБ"))));
    rig.upload->finish();
    FakeClock::settle();
    EXPECT_EQ(rig.composer->text(), QStringLiteral("hello"));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0][0].toString(), QStringLiteral("Картинка больше 10 МБ"));
    EXPECT_EQ(toasts[0][1].toInt(), 2);
    // A failure has to end the uploading state just as a success does, or the composer would look
    // busy for good.
    EXPECT_FALSE(rig.composer->uploading());
}

TEST(ComposerController, ClosedPickerUploadsNothing) {
    ComposerRig rig;
    QSignalSpy focus(rig.composer.get(), &ComposerController::focusRequested);
    // An empty path means that no file was chosen: the upload port is not called, so the rig's
    // promise stays null, but the field still gets its focus back.
    rig.composer->attachFile(QString());
    EXPECT_FALSE(rig.upload);
    rig.clock.advance(ComposerController::refocusPause);
    EXPECT_EQ(focus.size(), 1);
}
