// The journal's selection of whole lines: made by a press and a drag, Shift and a click, the arrow
// keys, or all at once; it keeps to its lines while the oldest ones are dropped and new ones come,
// ends with another filter or a cleared journal, and copies its lines as plain text.
#include "connection/ui/journal_selection.h"

#include "connection/ui/journal_model.h"
#include "core/radio/journal.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>

namespace {

QString selectedLine(const JournalModel& model, int row) {
    return model.data(model.index(row), JournalModel::TextRole).toString();
}

class JournalSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 10; ++i) journal.add(JournalKind::radio, QStringLiteral("line %1").arg(i));
        selection.setModel(&model);
    }
    // "first-last" of the run, or "none".
    QString run() const {
        if (!selection.hasSelection()) return QStringLiteral("none");
        return QStringLiteral("%1-%2").arg(selection.firstRow()).arg(selection.lastRow());
    }

    Journal journal;
    JournalModel model{journal};
    JournalSelection selection;
};

}  // namespace

TEST_F(JournalSelectionTest, PressDragShiftKeysAndSelectAll) {
    EXPECT_EQ(run(), "none");
    const struct {
        const char* what;
        std::function<void(JournalSelection&)> act;
        const char* run;
        int current;
    } steps[] = {
        {"a press selects its line", [](auto& s) { s.press(3, false); }, "3-3", 3},
        {"a drag down carries the run", [](auto& s) { s.dragTo(6); }, "3-6", 6},
        {"a drag back above the press", [](auto& s) { s.dragTo(1); }, "1-3", 1},
        {"a drag past the end stops at the last line", [](auto& s) { s.dragTo(99); }, "3-9", 9},
        {"a press elsewhere starts again", [](auto& s) { s.press(5, false); }, "5-5", 5},
        {"Shift and a click carry the run from the press", [](auto& s) { s.press(8, true); }, "5-8", 8},
        {"Shift+Up", [](auto& s) { s.move(-1, true); }, "5-7", 7},
        {"Shift+Up past the anchor", [](auto& s) { s.move(-4, true); }, "3-5", 3},
        {"Up alone moves to one line", [](auto& s) { s.move(-1, false); }, "2-2", 2},
        {"Shift+End", [](auto& s) { s.moveTo(9, true); }, "2-9", 9},
        {"Down at the end stays", [](auto& s) { s.move(1, false); }, "9-9", 9},
        {"Home", [](auto& s) { s.moveTo(0, false); }, "0-0", 0},
        {"Up at the start stays", [](auto& s) { s.move(-1, true); }, "0-0", 0},
        {"select all", [](auto& s) { s.selectAll(); }, "0-9", 9},
        {"clear", [](auto& s) { s.clear(); }, "none", -1},
        {"a drag without a press does nothing", [](auto& s) { s.dragTo(4); }, "none", -1},
        {"Down with nothing selected starts at the first line", [](auto& s) { s.move(1, true); }, "0-0", 0},
        {"clear again", [](auto& s) { s.clear(); }, "none", -1},
        {"Up with nothing selected starts at the last line", [](auto& s) { s.move(-1, false); }, "9-9", 9},
    };
    for (const auto& step : steps) {
        step.act(selection);
        EXPECT_EQ(run(), step.run) << step.what;
        EXPECT_EQ(selection.currentRow(), step.current) << step.what;
    }
    EXPECT_TRUE(selection.isSelected(9));
    EXPECT_FALSE(selection.isSelected(8));
}

// (The clipboard itself is the screen test's: this program has no window system.)
TEST_F(JournalSelectionTest, ItsLinesAsPlainTextAndNothingWithoutASelection) {
    EXPECT_FALSE(selection.copy()) << "nothing selected: nothing to copy";
    EXPECT_EQ(selection.selectedText(), QString());

    journal.add(JournalKind::node, QStringLiteral("<b>x</b> &amp;"));
    selection.press(8, false);
    selection.dragTo(10);
    const QString expected = selectedLine(model, 8) + '\n' + selectedLine(model, 9) + '\n' + selectedLine(model, 10);
    EXPECT_EQ(selection.selectedText(), expected);
    EXPECT_TRUE(selection.selectedText().endsWith("<b>x</b> &amp;")) << "markup stays its characters";
}

// The journal keeps its newest 5000 lines: as new ones push the oldest out, the run stays on its
// lines; a line of the run that goes leaves it, and the run ends when all of it went. Another
// filter or a cleared journal is another list: the run ends.
TEST_F(JournalSelectionTest, FollowsDroppedAndNewLinesAndEndsWithANewList) {
    for (int i = 10; i < Journal::maxLines; ++i) journal.add(JournalKind::radio, QStringLiteral("line %1").arg(i));
    ASSERT_EQ(model.rowCount(), Journal::maxLines);
    selection.press(4, false);
    selection.dragTo(6);
    const QString text = selection.selectedText();
    QSignalSpy changed(&selection, &JournalSelection::selectionChanged);

    journal.add(JournalKind::radio, QStringLiteral("newest"));
    journal.add(JournalKind::radio, QStringLiteral("newest too"));
    EXPECT_EQ(run(), "2-4") << "two lines dropped at the front";
    EXPECT_EQ(selection.selectedText(), text);
    EXPECT_GE(changed.count(), 1);

    // The run's first lines go: it keeps the rest.
    for (int i = 0; i < 3; ++i) journal.add(JournalKind::radio, QStringLiteral("more %1").arg(i));
    EXPECT_EQ(run(), "0-1");
    EXPECT_EQ(selection.selectedText(), text.section('\n', 1));

    // All of it goes.
    for (int i = 0; i < 2; ++i) journal.add(JournalKind::radio, QStringLiteral("last %1").arg(i));
    EXPECT_EQ(run(), "none");

    selection.selectAll();
    EXPECT_EQ(run(), QStringLiteral("0-%1").arg(Journal::maxLines - 1));
    model.setNodeOnly(true);
    EXPECT_EQ(run(), "none") << "another filter is another list";
    model.setNodeOnly(false);
    selection.press(3, false);
    model.clear();
    EXPECT_EQ(run(), "none") << "a cleared journal";
    selection.press(0, false);
    EXPECT_EQ(run(), "none") << "nothing to select in an empty list";
}
