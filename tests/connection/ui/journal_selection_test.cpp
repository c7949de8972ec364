// The journal's selection of text: any span from a character of one line to a character of
// another, made by a press and a drag (either way), Shift and a click, Shift and the arrow keys,
// or all at once; it copies exactly its text, keeps to its lines while the oldest ones are dropped
// and new ones come, is cut to what stayed when its start was dropped, ends with another filter or
// a cleared journal, and reads only the lines at its ends while it moves.
#include "connection/ui/journal_selection.h"

#include "connection/ui/journal_model.h"
#include "core/radio/journal.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>

namespace {

// Counts the lines' texts read from it.
class CountingModel : public JournalModel {
public:
    using JournalModel::JournalModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == TextRole) ++reads;
        return JournalModel::data(index, role);
    }
    mutable int reads = 0;
};

class JournalSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 10; ++i) journal.add(JournalKind::radio, QStringLiteral("line %1").arg(i));
        selection.setModel(&model);
    }
    QString row(int r) const { return model.data(model.index(r), JournalModel::TextRole).toString(); }
    // "row:column" of the cursor, or "none".
    QString cursor() const {
        if (selection.currentRow() < 0) return QStringLiteral("none");
        return QStringLiteral("%1:%2").arg(selection.currentRow()).arg(selection.currentColumn());
    }

    Journal journal;
    CountingModel model{journal};
    JournalSelection selection;
};

}  // namespace

// Each row reads "HH:mm:ss line N": the time is 8 characters, "line" begins at 9.
TEST_F(JournalSelectionTest, SpansFromACharacterOfOneLineToACharacterOfAnother) {
    EXPECT_EQ(cursor(), "none");
    EXPECT_FALSE(selection.hasSelection());
    const auto lines = [&](int first, int last) {
        QStringList texts;
        for (int r = first; r <= last; ++r) texts.append(row(r));
        return texts.join('\n');
    };
    const QString end9 = QStringLiteral("9:%1").arg(row(9).size());
    const struct {
        const char* what;
        std::function<void(JournalSelection&)> act;
        QString text;
        QString cursor;
    } steps[] = {
        {"a press puts the cursor, selecting nothing", [](auto& s) { s.press(3, 9, false); }, "", "3:9"},
        {"a drag within the line", [](auto& s) { s.dragTo(3, 13); }, "line", "3:13"},
        {"a drag across lines", [](auto& s) { s.dragTo(5, 4); }, row(3).mid(9) + '\n' + row(4) + '\n' + row(5).left(4),
         "5:4"},
        {"a drag back above the press", [](auto& s) { s.dragTo(1, 11); },
         row(1).mid(11) + '\n' + row(2) + '\n' + row(3).left(9), "1:11"},
        {"backwards within the line", [](auto& s) { s.dragTo(3, 2); }, row(3).mid(2, 7), "3:2"},
        {"a drag past the end stops at the last line's end", [](auto& s) { s.dragTo(99, 99); },
         row(3).mid(9) + '\n' + lines(4, 9), end9},
        {"a column past its line's end stands at it", [](auto& s) { s.dragTo(4, 500); }, row(3).mid(9) + '\n' + row(4),
         QStringLiteral("4:%1").arg(row(4).size())},
        {"a press elsewhere starts again", [](auto& s) { s.press(5, 9, false); }, "", "5:9"},
        {"Shift and a click carry the span from the press", [](auto& s) { s.press(7, 3, true); },
         row(5).mid(9) + '\n' + row(6) + '\n' + row(7).left(3), "7:3"},
        {"Shift and a click before the press", [](auto& s) { s.press(5, 6, true); }, row(5).mid(6, 3), "5:6"},
        {"Shift+Right", [](auto& s) { s.moveBy(1, true); }, row(5).mid(7, 2), "5:7"},
        {"Shift+Right over the anchor", [](auto& s) { s.moveBy(3, true); }, row(5).mid(9, 1), "5:10"},
        {"Shift+Down keeps the column", [](auto& s) { s.moveLines(1, true); }, row(5).mid(9) + '\n' + row(6).left(10),
         "6:10"},
        {"Shift+Up twice: above the anchor", [](auto& s) { s.moveLines(-2, true); },
         row(4).mid(10) + '\n' + row(5).left(9), "4:10"},
        {"Right alone selects nothing", [](auto& s) { s.moveBy(1, false); }, "", "4:11"},
        {"End of the line: Shift+Right goes on to the next line",
         [](auto& s) {
             s.press(2, 100, false);
             s.moveBy(1, true);
         },
         "\n", "3:0"},
        {"Shift+Left over a line's start goes back to the line before",
         [](auto& s) {
             s.press(3, 1, false);
             s.moveBy(-2, true);
         },
         '\n' + row(3).left(1), QStringLiteral("2:%1").arg(row(2).size())},
        {"Shift+Home", [](auto& s) { s.moveToStart(true); }, lines(0, 2) + '\n' + row(3).left(1), "0:0"},
        {"Left at the start stays", [](auto& s) { s.moveBy(-1, true); }, lines(0, 2) + '\n' + row(3).left(1), "0:0"},
        {"Shift+End", [](auto& s) { s.moveToEnd(true); }, row(3).mid(1) + '\n' + lines(4, 9), end9},
        {"Right at the end stays", [](auto& s) { s.moveBy(1, false); }, "", end9},
        {"select all", [](auto& s) { s.selectAll(); }, lines(0, 9), end9},
        {"Esc: nothing selected, the cursor stays", [](auto& s) { s.collapse(); }, "", end9},
        {"clear", [](auto& s) { s.clear(); }, "", "none"},
        {"a drag without a press does nothing", [](auto& s) { s.dragTo(4, 2); }, "", "none"},
        {"Shift+Right with no cursor starts at the list's start", [](auto& s) { s.moveBy(1, true); }, "", "0:0"},
        {"clear again", [](auto& s) { s.clear(); }, "", "none"},
        {"Up with no cursor starts at the list's end", [](auto& s) { s.moveLines(-1, false); }, "", end9},
    };
    for (const auto& step : steps) {
        step.act(selection);
        EXPECT_EQ(selection.selectedText(), step.text) << step.what;
        EXPECT_EQ(selection.hasSelection(), !step.text.isEmpty()) << step.what;
        EXPECT_EQ(cursor(), step.cursor) << step.what;
    }
}

// What each line draws of the span (the lines before its last to their ends), and where it stands.
TEST_F(JournalSelectionTest, EachLineIsGivenItsPartOfTheSpan) {
    EXPECT_TRUE(selection.span().isEmpty());
    selection.press(6, 12, false);
    selection.dragTo(3, 4);
    const JournalSpan span = selection.span();
    const int rest = JournalSpan::toLineEnd;
    const struct {
        int row;
        int start;
        int end;
    } parts[] = {{2, -1, -1}, {3, 4, rest}, {4, 0, rest}, {5, 0, rest}, {6, 0, 12}, {7, -1, -1}};
    for (const auto& part : parts) {
        EXPECT_EQ(span.startIn(part.row), part.start) << part.row;
        EXPECT_EQ(span.endIn(part.row), part.end) << part.row;
    }
    EXPECT_EQ(selection.firstRow(), 3);
    EXPECT_EQ(selection.lastRow(), 6);
    EXPECT_TRUE(selection.contains(3, 4));
    EXPECT_TRUE(selection.contains(6, 12));
    EXPECT_FALSE(selection.contains(3, 3));
    EXPECT_FALSE(selection.contains(6, 13));
}

// A character written as two UTF-16 units is never cut in two.
TEST_F(JournalSelectionTest, ACharacterOfTwoUnitsIsOneStep) {
    journal.add(JournalKind::node, QStringLiteral("a\U0001F600b"));
    const QString text = row(10);
    const int emoji = int(text.indexOf(QStringLiteral("\U0001F600")));
    selection.press(10, emoji, false);
    selection.moveBy(1, true);
    EXPECT_EQ(selection.selectedText(), QStringLiteral("\U0001F600"));
    selection.moveBy(-1, false);
    selection.moveBy(-1, true);
    EXPECT_EQ(selection.selectedText(), QStringLiteral("a"));
    selection.press(10, emoji + 1, false);
    selection.dragTo(10, emoji + 3);
    EXPECT_EQ(selection.selectedText(), QStringLiteral("\U0001F600b")) << "a place inside it stands before it";
}

// (The clipboard itself is the screen test's: this program has no window system.)
TEST_F(JournalSelectionTest, ItsTextIsPlainAndNothingIsCopiedWithoutASelection) {
    EXPECT_FALSE(selection.copy()) << "nothing selected: nothing to copy";
    selection.press(2, 3, false);
    EXPECT_FALSE(selection.copy()) << "a cursor alone: nothing to copy";

    journal.add(JournalKind::node, QStringLiteral("<b>x</b> &amp;"));
    selection.press(9, 9, false);
    selection.dragTo(10, 100);
    EXPECT_EQ(selection.selectedText(), row(9).mid(9) + '\n' + row(10));
    EXPECT_TRUE(selection.selectedText().endsWith("<b>x</b> &amp;")) << "markup stays its characters";
}

// The journal keeps its newest 5000 lines: as new ones push the oldest out, the span stays on its
// text; when its start goes, it keeps what stayed, from the start of its first line left; it ends
// when all of it went. Another filter or a cleared journal is another list: the span ends.
TEST_F(JournalSelectionTest, KeepsItsTextAsLinesComeAndIsCutWhenItsStartIsDropped) {
    for (int i = 10; i < Journal::maxLines; ++i) journal.add(JournalKind::radio, QStringLiteral("line %1").arg(i));
    ASSERT_EQ(model.rowCount(), Journal::maxLines);
    // Backwards: the anchor is the span's end.
    selection.press(6, 11, false);
    selection.dragTo(4, 10);
    const QString text = selection.selectedText();
    ASSERT_EQ(text, row(4).mid(10) + '\n' + row(5) + '\n' + row(6).left(11));
    const QString last = row(6);
    QSignalSpy changed(&selection, &JournalSelection::selectionChanged);

    journal.add(JournalKind::radio, QStringLiteral("newest"));
    journal.add(JournalKind::radio, QStringLiteral("newest too"));
    EXPECT_EQ(selection.firstRow(), 2) << "two lines dropped at the front";
    EXPECT_EQ(selection.lastRow(), 4);
    EXPECT_EQ(selection.selectedText(), text);
    EXPECT_GE(changed.count(), 1) << "the lines are told where the span went";

    // Its first line goes: it keeps the rest, from the start of its next line; dragging on carries
    // it from there.
    for (int i = 0; i < 3; ++i) journal.add(JournalKind::radio, QStringLiteral("more %1").arg(i));
    EXPECT_EQ(selection.selectedText(), text.section('\n', 1));
    EXPECT_EQ(selection.firstRow(), 0);
    EXPECT_EQ(selection.currentRow(), 0);
    EXPECT_EQ(selection.currentColumn(), 0);
    selection.dragTo(1, 3);
    EXPECT_EQ(selection.selectedText(), last.mid(3, 8)) << "the anchor stayed on its character";

    // All of it goes.
    for (int i = 0; i < 2; ++i) journal.add(JournalKind::radio, QStringLiteral("last %1").arg(i));
    EXPECT_FALSE(selection.hasSelection());
    EXPECT_EQ(cursor(), "none");

    selection.selectAll();
    EXPECT_EQ(selection.lastRow(), Journal::maxLines - 1);
    model.setNodeOnly(true);
    EXPECT_FALSE(selection.hasSelection()) << "another filter is another list";
    EXPECT_EQ(cursor(), "none");
    model.setNodeOnly(false);
    selection.press(3, 0, false);
    selection.dragTo(4, 0);
    model.clear();
    EXPECT_EQ(cursor(), "none") << "a cleared journal";
    selection.press(0, 0, false);
    EXPECT_EQ(cursor(), "none") << "nothing to select in an empty list";
}

// A drag over a full list reads the lines at the span's ends, never all of them.
TEST_F(JournalSelectionTest, ADragOverAFullListReadsOnlyTheLinesAtItsEnds) {
    for (int i = 10; i < Journal::maxLines; ++i) journal.add(JournalKind::radio, QStringLiteral("line %1").arg(i));
    selection.press(0, 3, false);
    model.reads = 0;
    for (int r = 100; r < Journal::maxLines; r += 100) {
        selection.dragTo(r, 5);
        (void)selection.span();
        (void)selection.contains(r / 2, 1);
    }
    selection.selectAll();
    selection.moveLines(-1, true);
    selection.moveBy(-1, true);
    EXPECT_LE(model.reads, 60) << "lines read";
}
