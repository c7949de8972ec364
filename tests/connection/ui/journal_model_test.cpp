// The journal screen's model: row changes as the journal grows and drops its oldest lines, the
// radio-log filter, copying every line whatever the filter, clearing memory only; and when its list
// follows the newest line.
#include "connection/ui/journal_model.h"

#include "connection/ui/journal_follow.h"

#include "app/journal_file.h"
#include "core/radio/journal.h"
#include "core/transport/fakes/future_wait.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <memory>
#include <vector>

namespace {

// Reads through data() and a role, as a view would, so the tests see what the screen gets.
QString rowText(const JournalModel& model, int row) {
    return model.data(model.index(row), JournalModel::TextRole).toString();
}

QString rowKind(const JournalModel& model, int row) {
    return model.data(model.index(row), JournalModel::KindRole).toString();
}

// Supplies a temporary directory through path(); only the test that writes a journal file uses it.
class JournalModelTest : public TempDirTest {};

}  // namespace

TEST_F(JournalModelTest, LinesArriveAsRowsFilterToTheRadioLogAndCopyEverything) {
    Journal journal;
    JournalModel model(journal);
    // Attached before the first line arrives, so it checks every row change that follows; in Fatal
    // mode a broken model contract aborts the run instead of just logging.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    journal.add(JournalKind::app, QStringLiteral("Запуск приложения"));
    journal.add(JournalKind::radio, QStringLiteral("← myInfo"));
    journal.add(JournalKind::node, QStringLiteral("INFO | boot"));
    journal.add(JournalKind::error, QStringLiteral("Ошибка подключения: отказ"));
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(resets.count(), 0) << "new lines are inserted rows, never a reset";
    // The expected time comes from the stored line, not from the clock, so a second passing
    // between adding and checking can't fail the test.
    const QList<JournalLine> lines = journal.lines();
    EXPECT_EQ(rowText(model, 0), lines[0].time().toString("HH:mm:ss") + " Запуск приложения");
    EXPECT_EQ(rowKind(model, 0), "app");
    EXPECT_EQ(rowKind(model, 3), "error");

    model.setNodeOnly(true);
    // Of the four lines only the node one passes the filter, and it moves from row 3 of the list
    // to row 0.
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(rowText(model, 0).endsWith(" INFO | boot"));
    journal.add(JournalKind::app, QStringLiteral("Отключено"));
    journal.add(JournalKind::node, QStringLiteral("INFO | second"));
    // The app line added under the filter gets no row; the node line after it becomes row 1.
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(rowText(model, 1).endsWith(" INFO | second"));

    // Copying ignores the filter: every line, oldest first, "HH:mm:ss text", joined by "\n".
    const QStringList copied = model.copyText().split('\n');
    // Four lines from before the filter plus two added under it, though only two rows are showing.
    ASSERT_EQ(copied.size(), 6);
    EXPECT_TRUE(copied[0].endsWith(" Запуск приложения"));
    EXPECT_TRUE(copied[1].endsWith(" ← myInfo"));
    EXPECT_TRUE(copied[5].endsWith(" INFO | second"));
    EXPECT_EQ(copied[3].mid(2, 1), ":");

    // Lines hidden by the filter, including the one that arrived meanwhile, get their rows back.
    model.setNodeOnly(false);
    EXPECT_EQ(model.rowCount(), 6);
}

TEST_F(JournalModelTest, HoldsTheNewest5000LinesDroppingTheOldestAsRows) {
    Journal journal;
    JournalModel model(journal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    for (int i = 0; i < Journal::maxLines + 3; ++i)
        journal.add(i % 2 ? JournalKind::node : JournalKind::radio, QStringLiteral("line %1").arg(i));
    ASSERT_EQ(model.rowCount(), Journal::maxLines);
    EXPECT_TRUE(rowText(model, 0).endsWith(" line 3"));
    EXPECT_TRUE(rowText(model, Journal::maxLines - 1).endsWith(QStringLiteral(" line %1").arg(Journal::maxLines + 2)));
    EXPECT_EQ(resets.count(), 0);
    // Each line past the bound pushes out one old line, and each drop is reported by its own
    // signal.
    EXPECT_EQ(removed.count(), 3);

    // A second model on the same journal, created after the lines were added, has to pick up what
    // is already there. Its filter is its own and leaves the first model's rows alone.
    JournalModel nodeOnly(journal);
    nodeOnly.setNodeOnly(true);
    EXPECT_EQ(nodeOnly.rowCount(), Journal::maxLines / 2);
    // The oldest kept line is 3, a node line. A radio line takes its place, so the filtered model
    // loses a row and gains none, while the unfiltered one stays at the bound.
    journal.add(JournalKind::radio, QStringLiteral("pushes out a node line"));
    EXPECT_EQ(model.rowCount(), Journal::maxLines);
    EXPECT_EQ(nodeOnly.rowCount(), Journal::maxLines / 2 - 1);
}

TEST_F(JournalModelTest, ClearEmptiesTheListButNotTheFile) {
    // Declared before the journal because the sink holds a reference to it: locals are destroyed
    // in reverse order, so the file outlives the journal that calls it.
    JournalFile file(path("logs"), std::chrono::milliseconds(10));
    Journal journal;
    journal.setSink([&file](const JournalLine& line) { file.add(line); });
    JournalModel model(journal);
    journal.add(JournalKind::app, QStringLiteral("first"));
    journal.add(JournalKind::app, QStringLiteral("second"));
    // Waits until both lines are flushed, so that what is read back later doesn't depend on
    // timing.
    ASSERT_TRUE(waitForFuture(file.flush()));

    // Clearing goes through to the journal itself and not just to this model's rows, as the empty
    // lines() shows.
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(journal.lines().isEmpty());
    const auto text = file.readAll();
    ASSERT_TRUE(waitForFuture(text));
    EXPECT_TRUE(text.result().contains("first"));
    EXPECT_TRUE(text.result().contains("second"));

    // The model keeps listening after a clear, and numbering starts again at row 0.
    journal.add(JournalKind::app, QStringLiteral("after"));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(rowText(model, 0).endsWith(" after"));
}

// The screen after a flood of one repeated frame: a row for every line as it came, each read as
// the radio sent it, and no more rows than the journal holds.
TEST_F(JournalModelTest, ARepeatedFrameIsARowEachTime) {
    Journal journal;
    JournalModel model(journal);
    // Held by pointer so that it can be dropped partway through, before the large flood.
    auto tester =
        std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    journal.add(JournalKind::app, QStringLiteral("Запуск приложения"));
    journal.add(JournalKind::radio, QStringLiteral("FromRadio notSet"));
    // The spies start after the first two lines, so the counts below cover the repeated frames
    // alone.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    for (int i = 0; i < 1000; ++i) journal.add(JournalKind::radio, QStringLiteral("FromRadio notSet"));
    // 2 lines from before plus 1000 repeats: equal neighbouring lines are not merged into one row.
    ASSERT_EQ(model.rowCount(), 1002);
    EXPECT_TRUE(rowText(model, 0).endsWith(" Запуск приложения"));
    for (int row = 1; row < model.rowCount(); ++row)
        ASSERT_TRUE(rowText(model, row).endsWith(" FromRadio notSet"))
            << row << ": " << rowText(model, row).toStdString();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 1000);
    EXPECT_EQ(changed.count(), 0) << "no row changes once shown";

    // A flood past the journal's bound leaves as many rows as it holds, the oldest gone (the tester,
    // which looks over every row at every change, is left out of that).
    tester.reset();
    for (int i = 0; i < Journal::maxLines; ++i) journal.add(JournalKind::radio, QStringLiteral("FromRadio notSet"));
    ASSERT_EQ(model.rowCount(), Journal::maxLines);
    // maxLines more frames push out everything that was there, including the app line that was row
    // 0 until now.
    EXPECT_TRUE(rowText(model, 0).endsWith(" FromRadio notSet"));
    EXPECT_EQ(resets.count(), 0);
}

// The model against the journal's own lines through appends past the bound, repeats, filter
// changes and clears: the rows are always the journal's lines that the filter shows, in order, and
// every change is one the model tester accepts.
TEST_F(JournalModelTest, RowsAreTheJournalsLinesThroughDropsRepeatsFiltersAndClears) {
    Journal journal;
    JournalModel model(journal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Rebuilds the wanted rows from the journal at the moment of the call, using the model's
    // current filter flag. The text comes from the model's own lineText(), so this checks which
    // lines are shown and their order, not their format.
    const auto expected = [&] {
        QStringList texts;
        for (const JournalLine& line : journal.lines())
            if (!model.nodeOnly() || line.kind() == JournalKind::node) texts.append(JournalModel::lineText(line));
        return texts;
    };
    const auto rows = [&] {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row) texts.append(rowText(model, row));
        return texts;
    };
    // Node sits at both odd places, so every second numbered line passes the filter.
    const JournalKind kinds[] = {JournalKind::radio, JournalKind::node, JournalKind::app, JournalKind::node};
    int added = 0;
    // The counter is captured by reference and runs on across calls, so numbers and kinds continue
    // where the last batch stopped. Repeats come on top of count: numbers 0, 7, 14 and so on are
    // added twice.
    const auto addLines = [&](int count) {
        for (int i = 0; i < count; ++i, ++added) {
            journal.add(kinds[added % 4], QStringLiteral("line %1").arg(added));
            // Now and then the same line again, a line of its own.
            if (added % 7 == 0) journal.add(kinds[added % 4], QStringLiteral("line %1").arg(added));
        }
    };

    // Goes well past the bound, so the comparison is made after many drops from the front.
    addLines(Journal::maxLines + 1234);
    ASSERT_EQ(journal.lines().size(), Journal::maxLines);
    EXPECT_EQ(rows(), expected());
    // The tester looks over every row at every change: from here on only.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setNodeOnly(true);
    addLines(41);
    EXPECT_EQ(rows(), expected());
    // A tolerance is needed because a line added twice breaks the strict alternation of kinds, so
    // the share of node lines is only close to half.
    EXPECT_NEAR(model.rowCount(), Journal::maxLines / 2, 10) << "the radio's log: every second line";
    // Clears while the filter is on; the lines added next must still be filtered.
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    addLines(9);
    EXPECT_EQ(rows(), expected());
    model.setNodeOnly(false);
    addLines(3);
    EXPECT_EQ(rows(), expected());
    // The clear and all the drops must therefore be reported as removed rows, since a reset from
    // either would raise this count.
    EXPECT_EQ(resets.count(), 2) << "only the two filter changes reset the rows";
}

// The limit is inclusive: 1000 - 976 = 24 still follows, 1000 - 975 = 25 does not. A negative
// largest position puts the end behind the current position, which counts as being there.
TEST(JournalFollow, FollowsWithin24PixelsOfTheEnd) {
    EXPECT_TRUE(JournalFollow::followsAt(1000, 1000));
    EXPECT_TRUE(JournalFollow::followsAt(976, 1000));
    EXPECT_FALSE(JournalFollow::followsAt(975, 1000));
    EXPECT_FALSE(JournalFollow::followsAt(900, 1000));
    EXPECT_TRUE(JournalFollow::followsAt(0, -200)) << "a list shorter than its view follows";
}

// What the list reports, step by step, and whether it follows and how often it was sent to its end
// after each step. Positions are the list's position and its largest one.
TEST(JournalFollow, TheUsersScrollingDecidesWhenItStartsTurnsAndRests) {
    enum class Step { start, move, end, rows, tap, untap };
    struct Action {
        Step step;
        // Only start, move and end pass the two positions on; rows, tap and untap ignore them,
        // hence their zeros.
        double position = 0;
        double maxPosition = 0;
        bool follows;
        // A running total for the whole case, not the jumps of this one step.
        int jumps;  // jumps to the end so far
    };
    struct Case {
        const char* what;
        std::vector<Action> actions;
    };
    // In the turning case the scroll goes up to 900 and then down to 940: the turn at 900 is 100
    // from the end, so following stops there. Reaching 990 changes nothing while the direction
    // holds; resting at 995 turns following on and jumps. Resting at 990 jumps only if following
    // was off or rows were waiting. Rows that came during a scroll jump at rest at 1090 of 1100,
    // but their jump is dropped at 1000 of 1200.
    const Case cases[] = {
        {"new rows go to the end while following", {{Step::rows, 0, 0, true, 1}, {Step::rows, 0, 0, true, 2}}},
        {"scrolling 100 px up stops following; new rows then stay where they are",
         {{Step::start, 1000, 1000, true, 0},
          {Step::move, 950, 1000, true, 0},
          {Step::move, 900, 1000, true, 0},
          {Step::end, 900, 1000, false, 0},
          {Step::rows, 0, 0, false, 0}}},
        {"worked out when the scroll turns, not at every step",
         {{Step::start, 1000, 1000, true, 0},
          {Step::move, 990, 1000, true, 0},
          {Step::move, 900, 1000, true, 0},
          {Step::move, 940, 1000, false, 0},
          {Step::move, 990, 1000, false, 0},
          {Step::end, 995, 1000, true, 1}}},
        {"back down to the end follows again and goes there",
         {{Step::untap, 0, 0, false, 0},
          {Step::start, 500, 1000, false, 0},
          {Step::move, 800, 1000, false, 0},
          {Step::end, 990, 1000, true, 1},
          {Step::rows, 0, 0, true, 2}}},
        {"a few pixels up and at rest: still following, no jump of its own",
         {{Step::start, 1000, 1000, true, 0}, {Step::move, 990, 1000, true, 0}, {Step::end, 990, 1000, true, 0}}},
        {"rows that come while the user scrolls wait for the rest, and only while still following",
         {{Step::start, 1000, 1000, true, 0},
          {Step::rows, 0, 0, true, 0},
          {Step::end, 1090, 1100, true, 1},
          {Step::start, 1100, 1100, true, 1},
          {Step::rows, 0, 0, true, 1},
          {Step::move, 1000, 1200, true, 1},
          {Step::end, 1000, 1200, false, 1}}},
        {"the list's own moves are no scrolling of the user's",
         {{Step::move, 100, 1000, true, 0}, {Step::end, 100, 1000, true, 0}}},
        {"\"Следить\" sets the flag; turned on it goes to the end",
         {{Step::start, 1000, 1000, true, 0},
          {Step::end, 500, 1000, false, 0},
          {Step::tap, 0, 0, true, 1},
          {Step::untap, 0, 0, false, 1},
          {Step::rows, 0, 0, false, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, which begins in the following state with no scroll under
        // way; the case of the list's own moves relies on both.
        JournalFollow follow;
        // Never cleared within a case, which is why the expected jumps add up from step to step.
        QSignalSpy jumps(&follow, &JournalFollow::jumpToEnd);
        int index = 0;
        for (const Action& a : c.actions) {
            switch (a.step) {
                case Step::start:
                    follow.scrollStarted(a.position, a.maxPosition);
                    break;
                case Step::move:
                    follow.scrolledTo(a.position, a.maxPosition);
                    break;
                case Step::end:
                    follow.scrollEnded(a.position, a.maxPosition);
                    break;
                case Step::rows:
                    follow.contentChanged();
                    break;
                case Step::tap:
                    follow.setFollow(true);
                    break;
                case Step::untap:
                    follow.setFollow(false);
                    break;
            }
            // Both checks are EXPECT, so a wrong step is reported with its index and the rest of
            // the case still runs.
            EXPECT_EQ(follow.follow(), a.follows) << "after step " << index;
            EXPECT_EQ(jumps.count(), a.jumps) << "after step " << index;
            ++index;
        }
    }
}
