/*
 * Checks the plain functions behind the list of node databases: reading it from JSON text, writing
 * it back, and the two ways a number enters it. Both of those return the numbers to keep and the
 * numbers to drop, and they touch no file or setting themselves.
 */
#include "store/node_dbs/node_db_list.h"

#include <gtest/gtest.h>

#include <QString>

#include <ostream>

namespace {

using Numbers = QList<quint32>;

}  // namespace

// GoogleTest finds PrintTo through the argument's type, so it stands outside the unnamed
// namespace.
inline void PrintTo(const NodeDbListChange& change, std::ostream* os) {
    *os << "keep " << encodeNodeDbs(change.keep).toStdString() << " drop " << encodeNodeDbs(change.drop).toStdString();
}

TEST(NodeDbList, ParseTable) {
    struct Case {
        std::optional<QString> text;
        Numbers numbers;
    };
    // Unusable elements are skipped one by one, so [3,"x",4.5,7] gives 3 and 7, while broken text
    // or JSON that is no array gives an empty list. Order and repeats are kept.
    const QList<Case> cases = {
        {std::nullopt, {}},
        {QString(""), {}},
        {QString("[]"), {}},
        {QString("[3,\"x\",4.5,7]"), {3, 7}},
        {QString("[5, 1, 5]"), {5, 1, 5}},
        {QString("not json"), {}},
        {QString("{\"a\":[1]}"), {}},
        {QString("7"), {}},
        {QString("[1,2"), {}},
        {QString("[null,true,[1],{\"n\":2},9]"), {9}},
        // Numbers that cannot be node numbers never name a file.
        {QString("[-1,4294967296,4294967295,0]"), {4294967295u, 0}},
        {QString("[1e400]"), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseNodeDbs(c.text), c.numbers) << c.text.value_or("<none>").toStdString();
}

TEST(NodeDbList, EncodeIsCompactJsonThatParsesBack) {
    EXPECT_EQ(encodeNodeDbs({}), QStringLiteral("[]"));
    EXPECT_EQ(encodeNodeDbs({6, 1, 4294967295u}), QStringLiteral("[6,1,4294967295]"));
    EXPECT_EQ(parseNodeDbs(encodeNodeDbs({6, 0, 4294967295u})), Numbers({6, 0, 4294967295u}));
}

TEST(NodeDbList, UseNodeDbTable) {
    struct Case {
        Numbers list;
        quint32 num;
        Numbers keep;
        Numbers drop;
    };
    // The number moves to the front, the others keep their order, and what exceeds five is
    // dropped. {1,2,3,4,5} with 6 makes six entries, so 5 goes; with 5 the length stays the same
    // and nothing goes.
    const QList<Case> cases = {
        {{}, 7, {7}, {}},
        {{1, 2, 3}, 2, {2, 1, 3}, {}},
        {{1, 2, 3}, 1, {1, 2, 3}, {}},
        {{1, 2, 3, 4, 5}, 6, {6, 1, 2, 3, 4}, {5}},
        {{1, 2, 3, 4, 5}, 5, {5, 1, 2, 3, 4}, {}},
        {{1, 2, 3, 4, 5, 6, 7}, 8, {8, 1, 2, 3, 4}, {5, 6, 7}},
        // Every copy of the number moves to the front; other repeats stay.
        {{2, 1, 2, 1}, 2, {2, 1, 1}, {}},
        {{0}, 42, {42, 0}, {}},
    };
    for (const Case& c : cases) {
        const NodeDbListChange change = useNodeDb(c.list, c.num);
        EXPECT_EQ(change, (NodeDbListChange{c.keep, c.drop})) << encodeNodeDbs(c.list).toStdString() << " + " << c.num;
        EXPECT_LE(change.keep.size(), maxNodeDbs);
    }
}

TEST(NodeDbList, InsertImportedDbTable) {
    struct Case {
        Numbers list;
        quint32 num;
        Numbers keep;
        Numbers drop;
    };
    // An imported number goes second, behind the first entry, and a number already listed changes
    // nothing. {1,2,3,4,5} with 9 becomes {1,9,2,3,4}, and 5 is dropped.
    const QList<Case> cases = {
        {{}, 9, {9}, {}},
        {{1}, 9, {1, 9}, {}},
        {{1, 2}, 2, {1, 2}, {}},
        {{1, 2}, 1, {1, 2}, {}},
        {{1, 2, 3}, 9, {1, 9, 2, 3}, {}},
        {{1, 2, 3, 4}, 9, {1, 9, 2, 3, 4}, {}},
        {{1, 2, 3, 4, 5}, 9, {1, 9, 2, 3, 4}, {5}},
        {{1, 2, 3, 4, 5, 6}, 9, {1, 9, 2, 3, 4}, {5, 6}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(insertImportedDb(c.list, c.num), (NodeDbListChange{c.keep, c.drop}))
            << encodeNodeDbs(c.list).toStdString() << " + " << c.num;
    }
}
