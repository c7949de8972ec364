/*
 * Checks the journal, which keeps a limited number of lines in memory for the screen and can pass
 * lines to a sink that stands for the log file. Adding a line stamps it with the current time,
 * holds it, emits changed and, unless the caller declines, gives it to the sink; a separate call
 * reaches the sink alone. A line can carry one text for the screen and another for the file, and
 * its file form always fits on one line. When memory is full the oldest line goes and the number
 * of the first line rises, so the others keep theirs.
 */
#include "core/radio/journal.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

#include <algorithm>
#include <vector>

namespace {

// Builds a local time, so the expected stamps hold in whatever time zone the test runs.
QDateTime _at(int msec) { return QDateTime(QDate(2026, 12, 13), QTime(19, 21, 36, msec)); }

struct FileLineCase {
    JournalKind kind;
    int msec;
    QString text;
    // No value means the file gets the screen text. An empty string is a value of its own and
    // leaves the file text empty.
    std::optional<QString> fileText;
    QString expected;
};

TEST(JournalLine, FileLineHasLocalTimePaddedKindAndFileText) {
    // The kind is padded to five characters, the length of "radio" and "error", and one space
    // follows. So "app" is followed by three spaces and "node" by two, and the texts line up in
    // the file. Milliseconds always have three digits, as in 36.005.
    const std::vector<FileLineCase> cases = {
        {JournalKind::app, 123, "Запуск приложения", std::nullopt, "2026-12-13T19:21:36.123 app   Запуск приложения"},
        {JournalKind::radio, 5, "канал 1 SECONDARY «Home»", QString("канал 1 SECONDARY"),
         "2026-12-13T19:21:36.005 radio канал 1 SECONDARY"},
        {JournalKind::node, 0, "INFO  | ok", std::nullopt, "2026-12-13T19:21:36.000 node  INFO  | ok"},
        {JournalKind::error, 999, "boom", QString(""), "2026-12-13T19:21:36.999 error "},
    };
    for (const auto& c : cases) {
        const JournalLine line(_at(c.msec), c.kind, c.text, c.fileText);
        EXPECT_EQ(line.fileLine(), c.expected);
        EXPECT_EQ(line.text(), c.text);
        EXPECT_EQ(line.fileText(), c.fileText.value_or(c.text));
    }
}

TEST(JournalLine, TextCannotForgeALineOfItsOwn) {
    // A line break in a received text would let a node's name start what looks like a separate
    // entry. Each break becomes U+23CE: a CR LF pair gives one sign, and a lone CR, U+2028 and
    // U+0085 one each. A tab becomes a space, and other control characters, such as the escape
    // that starts a terminal colour code, become U+FFFD.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"Узел «x\n2026-12-13T19:21:36.123 app   Отключено»",
         "2026-12-13T19:21:36.000 radio Узел «x\u23CE2026-12-13T19:21:36.123 app   Отключено»"},
        {"a\r\nb\rc\u2028d", "2026-12-13T19:21:36.000 radio a\u23CEb\u23CEc\u23CEd"},
        {QString("bell\x07tab\tesc\x1b[31m") + QChar(0x85) + "end",
         "2026-12-13T19:21:36.000 radio bell\uFFFDtab esc\uFFFD[31m\u23CEend"},
    };
    for (const auto& c : cases) {
        const JournalLine line(_at(0), JournalKind::radio, c.text);
        EXPECT_EQ(line.fileLine(), c.expected);
        EXPECT_FALSE(line.fileLine().contains(u'\n'));
        EXPECT_EQ(line.text(), c.text);  // the screen keeps the text as received
    }
}

TEST(JournalLine, FileLineWritesLocalTimeOfAUtcStamp) {
    const QDateTime local = _at(123);
    // toUTC keeps the moment but changes how it is expressed, so the file line has to convert it
    // back to local time.
    const JournalLine line(local.toUTC(), JournalKind::app, "x");
    EXPECT_EQ(line.fileLine(), "2026-12-13T19:21:36.123 app   x");
}

TEST(JournalKind, NamesAndTextForms) {
    EXPECT_EQ(journalKindName(JournalKind::app), "app");
    EXPECT_EQ(journalKindName(JournalKind::radio), "radio");
    EXPECT_EQ(journalKindName(JournalKind::node), "node");
    EXPECT_EQ(journalKindName(JournalKind::error), "error");
    EXPECT_EQ(journalKindText(JournalKind::node), "JournalKind.node");
}

// GoogleTest creates a new fixture for each test, so each one starts with an empty journal,
// numbers from zero and no sink.
class JournalTest : public ::testing::Test {
protected:
    Journal journal;
    std::vector<JournalLine> sunk;

    // Called by the tests that need it, since others check the journal without a sink. The lambda
    // captures the fixture, so it may run only while the fixture lives.
    void wireSink() {
        journal.setSink([this](const JournalLine& line) { sunk.push_back(line); });
    }
};

TEST_F(JournalTest, AddKeepsScreenTextAndHandsFileTextToSink) {
    wireSink();
    QSignalSpy changed(&journal, &Journal::changed);
    // The journal reads the clock itself, so the test can only bracket the stamps between two
    // readings. The comparisons allow equality because everything may happen within one
    // millisecond.
    const QDateTime before = QDateTime::currentDateTime();
    journal.add(JournalKind::radio, "!a1b2c3d4 → ^all TEXT_MESSAGE_APP: привет",
                QString("!a1b2c3d4 → ^all TEXT_MESSAGE_APP (текст, 12 байт)"));
    journal.add(JournalKind::app, "Отключено");
    const QDateTime after = QDateTime::currentDateTime();

    EXPECT_EQ(changed.count(), 2);
    const QList<JournalLine> lines = journal.lines();
    // Ends the test on a wrong size, so the indexing below stays in range.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].text(), "!a1b2c3d4 → ^all TEXT_MESSAGE_APP: привет");
    EXPECT_EQ(lines[0].kind(), JournalKind::radio);
    EXPECT_EQ(lines[1].fileText(), "Отключено");
    EXPECT_LE(before, lines[0].time());
    EXPECT_LE(lines[1].time(), after);
    EXPECT_EQ(lines[0].time().timeSpec(), Qt::LocalTime);

    ASSERT_EQ(sunk.size(), 2u);
    EXPECT_EQ(sunk[0], lines[0]);
    EXPECT_EQ(sunk[0].fileText(), "!a1b2c3d4 → ^all TEXT_MESSAGE_APP (текст, 12 байт)");
    EXPECT_EQ(sunk[1], lines[1]);
}

TEST_F(JournalTest, KeepsTheNewest5000Lines) {
    wireSink();
    // The <= is deliberate: it adds 5001 lines, one more than fit, and pushes out just the line
    // "0".
    for (int i = 0; i <= Journal::maxLines; ++i) {
        journal.add(JournalKind::app, QString::number(i));
    }
    const QList<JournalLine> lines = journal.lines();
    ASSERT_EQ(lines.size(), 5000);
    EXPECT_EQ(lines.first().text(), "1");
    EXPECT_EQ(lines.last().text(), "5000");
    // The file gets every line, also the one dropped from memory.
    ASSERT_EQ(sunk.size(), 5001u);
    EXPECT_EQ(sunk.front().text(), "0");
}

// Every line held has a number one above the line before; a line keeps it while older ones go,
// and a clear moves the first number past every line it removed.
TEST_F(JournalTest, LinesKeepTheirNumbersAsOlderOnesGo) {
    QSignalSpy changed(&journal, &Journal::changed);
    EXPECT_EQ(journal.firstNumber(), 0);
    EXPECT_EQ(journal.count(), 0);
    // Each text equals the number of its line. Of 5010 lines, 0 to 9 are dropped, so index 0 holds
    // "10" and the last index, 4999, holds "5009".
    for (int i = 0; i < Journal::maxLines + 10; ++i) journal.add(JournalKind::app, QString::number(i));
    EXPECT_EQ(journal.count(), Journal::maxLines);
    EXPECT_EQ(journal.firstNumber(), 10);
    EXPECT_EQ(journal.at(0).text(), "10");
    EXPECT_EQ(journal.at(Journal::maxLines - 1).text(), QString::number(Journal::maxLines + 9));

    EXPECT_EQ(changed.count(), Journal::maxLines + 10) << "every new line is announced";

    journal.clear();
    EXPECT_EQ(journal.count(), 0);
    EXPECT_EQ(journal.firstNumber(), Journal::maxLines + 10);
    journal.add(JournalKind::node, "after");
    EXPECT_EQ(journal.firstNumber(), Journal::maxLines + 10);
    EXPECT_EQ(journal.at(0).text(), "after");
    EXPECT_EQ(journal.lines().size(), 1);
}

TEST_F(JournalTest, AddNotForTheFileIsHeldButNeverSunk) {
    wireSink();
    // The third argument leaves the file text equal to the screen text, and the false keeps the
    // line from the sink.
    journal.add(JournalKind::node, "shown only", std::nullopt, false);
    EXPECT_EQ(journal.lines().size(), 1);
    EXPECT_TRUE(sunk.empty());
}

TEST_F(JournalTest, FileOnlyGoesToTheSinkAsRadioLineWithoutBeingHeld) {
    QSignalSpy changed(&journal, &Journal::changed);
    journal.fileOnly("база нод: 150 записей");  // no sink yet: recorded nowhere
    EXPECT_TRUE(journal.lines().isEmpty());
    EXPECT_TRUE(sunk.empty());

    wireSink();
    journal.fileOnly("база нод: 150 записей");
    EXPECT_TRUE(journal.lines().isEmpty());
    // Covers both calls: the screen's list did not change, so nothing is announced.
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0].kind(), JournalKind::radio);
    EXPECT_EQ(sunk[0].text(), "база нод: 150 записей");
    EXPECT_EQ(sunk[0].fileText(), "база нод: 150 записей");
}

TEST_F(JournalTest, AddWithoutSinkOnlyHoldsTheLine) {
    journal.add(JournalKind::error, "Трей недоступен: нет");
    EXPECT_EQ(journal.lines().size(), 1);
    // An empty function removes the sink. The journal has to test for it before each call, because
    // calling an empty std::function throws.
    journal.setSink({});
    EXPECT_FALSE(journal.hasSink());
    journal.add(JournalKind::app, "x");
    EXPECT_EQ(journal.lines().size(), 2);
}

TEST_F(JournalTest, ClearEmptiesMemoryOnlyAndNotifies) {
    wireSink();
    journal.add(JournalKind::app, "a");
    // Created after the line is added, so it counts the signal from the clear alone.
    QSignalSpy changed(&journal, &Journal::changed);
    journal.clear();
    EXPECT_TRUE(journal.lines().isEmpty());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(sunk.size(), 1u);
}

TEST_F(JournalTest, LinesIsACopy) {
    journal.add(JournalKind::app, "a");
    QList<JournalLine> copy = journal.lines();
    // QList shares its data until one side is changed. Clearing the copy detaches it, and the
    // journal's own list stays as it was.
    copy.clear();
    EXPECT_EQ(journal.lines().size(), 1);
}

// A radio that sends the same empty frame a hundred thousand times: every frame is a line of its
// own, as it came, announced and handed to the file; memory keeps the newest 5000 of them.
TEST_F(JournalTest, ARepeatedLineIsALineOfItsOwnEachTime) {
    wireSink();
    journal.add(JournalKind::app, "Попытка #1: TCP 127.0.0.1:4403");
    journal.add(JournalKind::radio, "FromRadio notSet");
    QSignalSpy changed(&journal, &Journal::changed);
    // With the two lines above this makes 100001, of which the newest 5000 stay, so the first
    // number is 95001. The spy starts after those two and sees 99999.
    for (int i = 0; i < 99999; ++i) journal.add(JournalKind::radio, "FromRadio notSet");
    EXPECT_EQ(changed.count(), 99999);
    ASSERT_EQ(journal.count(), Journal::maxLines);
    EXPECT_EQ(journal.firstNumber(), 100001 - Journal::maxLines);
    for (const JournalLine& line : journal.lines()) {
        // ASSERT stops at the first wrong line, where EXPECT could report thousands.
        ASSERT_EQ(line.kind(), JournalKind::radio);
        ASSERT_EQ(line.text(), "FromRadio notSet");
        ASSERT_EQ(line.fileText(), "FromRadio notSet");
    }
    ASSERT_EQ(sunk.size(), 100001u);
    EXPECT_EQ(sunk.front().text(), "Попытка #1: TCP 127.0.0.1:4403");
    // Skips the first line, the connection attempt, which has left memory but is still first in
    // the sink.
    EXPECT_TRUE(std::all_of(sunk.begin() + 1, sunk.end(), [](const JournalLine& line) {
        return line.text() == "FromRadio notSet" && line.fileText() == "FromRadio notSet";
    }));

    // Two in a row after the flood, and after a clear: two lines.
    journal.clear();
    journal.add(JournalKind::radio, "FromRadio notSet");
    journal.add(JournalKind::radio, "FromRadio notSet");
    ASSERT_EQ(journal.count(), 2);
    EXPECT_EQ(journal.at(1).text(), "FromRadio notSet");
}

}  // namespace
