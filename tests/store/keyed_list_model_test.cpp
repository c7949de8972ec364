// KeyedListModel: any new list is reached by row-level changes alone, and the usual ones cheaply;
// LiveListState: what such a list knows of its live query.
#include "store/keyed_list_model.h"
#include "store/live_list_state.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <algorithm>

namespace {

// Equality covers key and value, so comparing whole lists also catches a row that kept its key but
// holds an outdated value.
struct Item {
    int key = 0;
    int value = 0;
    bool operator==(const Item&) const = default;
};

// The smallest concrete model: it supplies the key and the display value, and the
// using-declarations make the row operations callable from the tests.
class ItemModel : public KeyedListModel<Item, int> {
public:
    using KeyedListModel::applyRows;
    using KeyedListModel::insertRowsAt;
    using KeyedListModel::removeRowsAt;
    QVariant data(const QModelIndex& index, int role) const override {
        if (!hasRow(index) || role != Qt::DisplayRole) return {};
        return rowAt(index.row()).value;
    }

protected:
    int keyOf(const Item& row) const override { return row.key; }
};

// Each value is ten times its key, so items({1, 2}) gives {1, 10} and {2, 20}. A key present in
// two such lists has the same value in both, and moving it must not count as a changed value.
QList<Item> items(std::initializer_list<int> keys) {
    QList<Item> out;
    for (int k : keys) out.append({k, k * 10});
    return out;
}

}  // namespace

TEST(KeyedListModel, ReachesEveryNewListWithoutAReset) {
    ItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // The fixed seed gives the same lists on each run, so a failing round can be repeated. The
    // model lives through all rounds, which makes each list a change from the one before.
    QRandomGenerator random(1234);
    for (int round = 0; round < 400; ++round) {
        QList<Item> next;
        // The size is 0 to 29 and the pool holds 40 keys, so taking keys out of it cannot empty
        // it.
        const int size = int(random.bounded(30));
        QList<int> pool;
        for (int k = 0; k < 40; ++k) pool.append(k);
        // Every third list repeats keys: the first row of a key is the one kept.
        const bool repeats = round % 3 == 0;
        QList<Item> expected;
        for (int i = 0; i < size; ++i) {
            const int at = int(random.bounded(int(pool.size())));
            // With repeats the pool is not used up and only its first eight keys are drawn: at =
            // 19 picks key 3. Otherwise takeAt removes the key, so it cannot come twice in one
            // list.
            const int pick = repeats ? pool.at(at % 8) : pool.takeAt(at);
            next.append({pick, int(random.bounded(3))});
            if (std::none_of(expected.begin(), expected.end(), [&](const Item& seen) { return seen.key == pick; }))
                expected.append(next.last());
        }
        model.applyRows(next);
        ASSERT_EQ(model.rows(), expected) << "round " << round;
    }
    EXPECT_EQ(resets.count(), 0);
}

TEST(KeyedListModel, OneRowJumpingIsOneMoveEitherWay) {
    struct Case {
        const char* name;
        QList<Item> before, after;
        int moves, inserts, removes, changes;
    };
    QList<Item> changed = items({1, 2, 3, 4});
    // Index 2 is the row with key 3; its value goes from 30 to 99 while its key and place stay.
    changed[2].value = 99;
    const Case cases[] = {
        {"to the top", items({1, 2, 3, 4, 5, 6}), items({5, 1, 2, 3, 4, 6}), 1, 0, 0, 0},
        {"to the bottom", items({1, 2, 3, 4, 5, 6}), items({2, 3, 4, 5, 6, 1}), 1, 0, 0, 0},
        {"one down", items({1, 2, 3, 4}), items({2, 1, 3, 4}), 1, 0, 0, 0},
        {"new rows in one run", items({1, 4}), items({1, 2, 3, 4}), 0, 1, 0, 0},
        {"rows gone in one run", items({1, 2, 3, 4}), items({1, 4}), 0, 0, 1, 0},
        {"a changed value", items({1, 2, 3, 4}), changed, 0, 0, 0, 1},
        {"duplicates after the first dropped", items({1, 2}), items({1, 2, 2}), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ItemModel model;
        model.applyRows(c.before);
        // The spies start after the first list is in, so they count only the step from before to
        // after.
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.applyRows(c.after);
        EXPECT_EQ(moves.count(), c.moves) << c.name;
        EXPECT_EQ(inserts.count(), c.inserts) << c.name;
        EXPECT_EQ(removes.count(), c.removes) << c.name;
        EXPECT_EQ(changes.count(), c.changes) << c.name;
    }
}

// A block of rows put in at any place of a list stands there with the rows before and after it in
// their order, whether the list made room at its front or at that place, also once its front
// room was used up and again after rows went out at its end.
TEST(KeyedListModel, RowsPutInAtAPlaceStandThere) {
    struct Case {
        const char* what;
        int at;
        int count;
    };
    const Case cases[] = {{"at the top", 0, 3},     {"below the first row", 1, 2}, {"above the middle", 9, 5},
                          {"in the middle", 20, 4}, {"below the middle", 31, 1},   {"above the last row", 39, 2},
                          {"at the end", 40, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QList<Item> expected;
        for (int k = 0; k < 40; ++k) expected.append({k, k});
        model.applyRows(expected);
        // The first rows have the keys 0 to 39; numbering new ones from 100 keeps every key
        // unique, as a keyed list needs.
        int next = 100;
        for (int round = 0; round < 12; ++round) {
            QList<Item> block;
            for (int i = 0; i < c.count; ++i, ++next) block.append({next, next});
            QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
            // The list can get shorter: with one row per round, 40 rows grow to 43 and drop to 39
            // after the third round. The cap keeps the place within the list.
            const int at = std::min(c.at, int(expected.size()));
            model.insertRowsAt(at, block);
            for (int i = 0; i < block.size(); ++i) expected.insert(at + i, block.at(i));
            ASSERT_EQ(model.rows(), expected) << "round " << round;
            ASSERT_EQ(inserted.count(), 1);
            EXPECT_EQ(inserted.first().at(1).toInt(), at);
            // The signal carries the parent, the first row and the last row, the last one
            // included: five rows put in at 9 are announced as 9 to 13.
            EXPECT_EQ(inserted.first().at(2).toInt(), at + c.count - 1);
            // Rows going out at the end leave room there, not at the front.
            if (round % 3 == 2) {
                // This runs after the rounds 2, 5, 8 and 11, so later insertions meet a list that
                // has shrunk at its end.
                model.removeRowsAt(int(expected.size()) - 4, 4);
                expected.remove(expected.size() - 4, 4);
                ASSERT_EQ(model.rows(), expected) << "round " << round;
            }
        }
    }
}

TEST(LiveListState, FirstResultFailuresAndTheirTexts) {
    LiveListState live;
    EXPECT_FALSE(live.ready());
    live.failed(std::make_exception_ptr(std::runtime_error("database is locked")));
    EXPECT_FALSE(live.ready()) << "a failure is not a result";
    EXPECT_EQ(live.error(), "database is locked");
    EXPECT_TRUE(live.delivered()) << "the first result";
    EXPECT_TRUE(live.ready());
    EXPECT_EQ(live.error(), "") << "a result forgets the failure";
    // An int is not a std::exception and has no what() to read, so the general text stands in.
    live.failed(std::make_exception_ptr(42));
    EXPECT_EQ(live.error(), "неизвестная ошибка") << "a failure without a text";
    // The return value tells only whether this was the first result; a later one returns false but
    // still clears the error.
    EXPECT_FALSE(live.delivered()) << "only the first result counts as first";
    EXPECT_EQ(live.error(), "");

    // An empty optional must become an invalid QVariant, not a zero, so that a missing value can
    // be told from a real 0.
    EXPECT_FALSE(optionalVariant(std::optional<double>()).isValid());
    EXPECT_EQ(optionalVariant(std::optional<qint64>(-7)).toLongLong(), -7);
}
