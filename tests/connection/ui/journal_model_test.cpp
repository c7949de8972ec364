// The journal screen's model: row changes as the journal grows and drops its oldest lines, the
// radio-log filter, copying every line whatever the filter, clearing memory only.
#include "connection/ui/journal_model.h"

#include "app/journal_file.h"
#include "core/radio/journal.h"
#include "core/transport/fakes/future_wait.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

QString rowText(const JournalModel& model, int row) {
    return model.data(model.index(row), JournalModel::TextRole).toString();
}

QString rowKind(const JournalModel& model, int row) {
    return model.data(model.index(row), JournalModel::KindRole).toString();
}

class JournalModelTest : public TempDirTest {};

}  // namespace

TEST_F(JournalModelTest, LinesArriveAsRowsFilterToTheRadioLogAndCopyEverything) {
    Journal journal;
    JournalModel model(journal);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    journal.add(JournalKind::app, QStringLiteral("Запуск приложения"));
    journal.add(JournalKind::radio, QStringLiteral("← myInfo"));
    journal.add(JournalKind::node, QStringLiteral("INFO | boot"));
    journal.add(JournalKind::error, QStringLiteral("Ошибка подключения: отказ"));
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(resets.count(), 0) << "new lines are inserted rows, never a reset";
    const QList<JournalLine> lines = journal.lines();
    EXPECT_EQ(rowText(model, 0), lines[0].time().toString("HH:mm:ss") + " Запуск приложения");
    EXPECT_EQ(rowKind(model, 0), "app");
    EXPECT_EQ(rowKind(model, 3), "error");

    model.setNodeOnly(true);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(rowText(model, 0).endsWith(" INFO | boot"));
    journal.add(JournalKind::app, QStringLiteral("Отключено"));
    journal.add(JournalKind::node, QStringLiteral("INFO | second"));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(rowText(model, 1).endsWith(" INFO | second"));

    // Copying ignores the filter: every line, oldest first, "HH:mm:ss text", joined by "\n".
    const QStringList copied = model.copyText().split('\n');
    ASSERT_EQ(copied.size(), 6);
    EXPECT_TRUE(copied[0].endsWith(" Запуск приложения"));
    EXPECT_TRUE(copied[1].endsWith(" ← myInfo"));
    EXPECT_TRUE(copied[5].endsWith(" INFO | second"));
    EXPECT_EQ(copied[3].mid(2, 1), ":");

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
    EXPECT_EQ(removed.count(), 3);

    JournalModel nodeOnly(journal);
    nodeOnly.setNodeOnly(true);
    EXPECT_EQ(nodeOnly.rowCount(), Journal::maxLines / 2);
    journal.add(JournalKind::radio, QStringLiteral("pushes out a node line"));
    EXPECT_EQ(model.rowCount(), Journal::maxLines);
    EXPECT_EQ(nodeOnly.rowCount(), Journal::maxLines / 2 - 1);
}

TEST_F(JournalModelTest, ClearEmptiesTheListButNotTheFile) {
    JournalFile file(path("logs"), std::chrono::milliseconds(10));
    Journal journal;
    journal.setSink([&file](const JournalLine& line) { file.add(line); });
    JournalModel model(journal);
    journal.add(JournalKind::app, QStringLiteral("first"));
    journal.add(JournalKind::app, QStringLiteral("second"));
    ASSERT_TRUE(waitForFuture(file.flush()));

    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(journal.lines().isEmpty());
    const auto text = file.readAll();
    ASSERT_TRUE(waitForFuture(text));
    EXPECT_TRUE(text.result().contains("first"));
    EXPECT_TRUE(text.result().contains("second"));

    journal.add(JournalKind::app, QStringLiteral("after"));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(rowText(model, 0).endsWith(" after"));
}

// The screen after a flood of one repeated frame: one row whose text counts the repeats, changed
// in place (no rows added, no reset), under the filter too.
TEST_F(JournalModelTest, RepeatsChangeTheLastRowInPlace) {
    Journal journal;
    JournalModel model(journal);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    journal.add(JournalKind::app, QStringLiteral("Запуск приложения"));
    journal.add(JournalKind::radio, QStringLiteral("FromRadio notSet"));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    for (int i = 0; i < 1000; ++i) journal.add(JournalKind::radio, QStringLiteral("FromRadio notSet"));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(rowText(model, 0).endsWith(" Запуск приложения"));
    EXPECT_TRUE(rowText(model, 1).endsWith(" FromRadio notSet (повторено 1000 раз)"))
        << rowText(model, 1).toStdString();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    ASSERT_EQ(changed.count(), 1000);
    EXPECT_EQ(changed.last().at(0).toModelIndex().row(), 1);

    // A repeat of a line the filter hides changes no row.
    model.setNodeOnly(true);
    journal.add(JournalKind::node, QStringLiteral("INFO | boot"));
    journal.add(JournalKind::radio, QStringLiteral("FromRadio notSet"));
    journal.add(JournalKind::radio, QStringLiteral("FromRadio notSet"));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(rowText(model, 0).endsWith(" INFO | boot"));
    model.setNodeOnly(false);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_TRUE(rowText(model, 3).endsWith(" FromRadio notSet (повторено 1 раз)"));
}

// The model against the journal's own lines through appends past the bound, repeats, filter
// changes and clears: the rows are always the journal's lines that the filter shows, in order, and
// every change is one the model tester accepts.
TEST_F(JournalModelTest, RowsAreTheJournalsLinesThroughDropsRepeatsFiltersAndClears) {
    Journal journal;
    JournalModel model(journal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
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
    const JournalKind kinds[] = {JournalKind::radio, JournalKind::node, JournalKind::app, JournalKind::node};
    int added = 0;
    const auto addLines = [&](int count) {
        for (int i = 0; i < count; ++i, ++added) {
            journal.add(kinds[added % 4], QStringLiteral("line %1").arg(added));
            // Now and then the same line again, folded into the newest.
            if (added % 7 == 0) journal.add(kinds[added % 4], QStringLiteral("line %1").arg(added));
        }
    };

    addLines(Journal::maxLines + 1234);
    ASSERT_EQ(journal.lines().size(), Journal::maxLines);
    EXPECT_EQ(rows(), expected());
    // The tester looks over every row at every change: from here on only.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setNodeOnly(true);
    addLines(41);
    EXPECT_EQ(rows(), expected());
    EXPECT_EQ(model.rowCount(), Journal::maxLines / 2);
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    addLines(9);
    EXPECT_EQ(rows(), expected());
    model.setNodeOnly(false);
    addLines(3);
    EXPECT_EQ(rows(), expected());
    EXPECT_EQ(resets.count(), 2) << "only the two filter changes reset the rows";
}

TEST(JournalFollow, FollowsWithin24PixelsOfTheEnd) {
    EXPECT_TRUE(JournalModel::followsAt(1000, 1000));
    EXPECT_TRUE(JournalModel::followsAt(976, 1000));
    EXPECT_FALSE(JournalModel::followsAt(975, 1000));
    EXPECT_FALSE(JournalModel::followsAt(900, 1000));
    EXPECT_TRUE(JournalModel::followsAt(0, -200)) << "a list shorter than its view follows";
}
