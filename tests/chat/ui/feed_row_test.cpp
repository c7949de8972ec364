// The message list's rows as the list keeps them for reuse: hidden and at rest while kept, folded
// again, and laid out at their new height as soon as they take another message, before the list
// places them (a placing reads their heights at once). A row brought into view from afar builds
// on the way only the rows that stay, and a row given another message tells of the values that
// change alone.
#include "chat/ui/feed_row.h"
#include "chat/ui/feed_reading.h"

#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

// Rows whose height comes from positioners nested two deep: a row given another index changes
// the inner column's child, and so both columns' heights.
constexpr char listSource[] = R"(
import QtQuick
import FeedRows
ListView {
    width: 200
    height: 120
    reuseItems: true
    cacheBuffer: 0
    // No current row: the list would keep its item whatever the place.
    currentIndex: -1
    model: 200
    delegate: FeedRow {
        id: row
        required property int index
        width: 200
        height: outer.implicitHeight
        column: outer
        Column {
            id: outer
            Rectangle { width: 10; height: 10 + (row.index % 3) * 10 }
            Column {
                Rectangle { width: 10; height: row.index % 2 ? 30 : 5 }
                Rectangle { width: 10; height: 2 }
            }
        }
    }
}
)";

// A list laid out as the message list is: the newest row at the bottom, rows of three heights,
// kept for reuse. It counts the rows it makes and the kept rows it gives another row.
constexpr char feedSource[] = R"(
import QtQuick
import FeedRows
ListView {
    id: list
    width: 200
    height: 300
    verticalLayoutDirection: ListView.BottomToTop
    reuseItems: true
    cacheBuffer: 0
    currentIndex: -1
    model: 1000
    property int made: 0
    property int taken: 0
    readonly property real bottomY: originY + contentHeight + bottomMargin - height
    readonly property real topY: Math.min(originY - topMargin, bottomY)
    delegate: FeedRow {
        required property int index
        width: 200
        height: 30 + (index % 3) * 10
        Component.onCompleted: ++ListView.view.made
        ListView.onReused: ++ListView.view.taken
    }
}
)";

double heightOf(int index) { return 10 + (index % 3) * 10 + (index % 2 ? 30 : 5) + 2; }

QList<FeedRow*> rowsOf(QQuickItem* list) {
    QList<FeedRow*> rows;
    auto* content = list->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* child : content->childItems())
        if (auto* row = qobject_cast<FeedRow*>(child)) rows.append(row);
    return rows;
}

// A list of rows made from `source`, in a window of `size`.
class FeedRowReuse : public ::testing::Test {
protected:
    void show(const QByteArray& source, const QString& name, QSize size) {
        qmlRegisterType<FeedRow>("FeedRows", 1, 0, "FeedRow");
        QQmlComponent component(&engine);
        component.setData(source, QUrl(QStringLiteral("qrc:/tests/") + name));
        list.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(list) << component.errorString().toStdString();
        window.resize(size);
        list->setParentItem(window.contentItem());
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> list;
};

}  // namespace

TEST_F(FeedRowReuse, KeptRowsRestAndTakenRowsStandAtTheirNewHeightAtOnce) {
    ASSERT_NO_FATAL_FAILURE(show(listSource, QStringLiteral("FeedRows.qml"), QSize(200, 120)));
    QMetaObject::invokeMethod(list.get(), "forceLayout");

    const QList<FeedRow*> first = rowsOf(list.get());
    ASSERT_FALSE(first.isEmpty());
    for (FeedRow* row : first) row->setRevealed(true);

    // Far away, with no event handled in between: the rows of the first place are let go and
    // kept for reuse, hidden, at rest and folded again.
    QMetaObject::invokeMethod(list.get(), "positionViewAtIndex", Q_ARG(int, 101), Q_ARG(int, 0));
    QMetaObject::invokeMethod(list.get(), "forceLayout");
    for (FeedRow* row : first) {
        EXPECT_FALSE(row->isVisible());
        EXPECT_TRUE(row->taking());
        EXPECT_FALSE(row->revealed());
    }

    // Another place: the kept rows take its messages and stand at their new heights at once.
    QMetaObject::invokeMethod(list.get(), "positionViewAtIndex", Q_ARG(int, 53), Q_ARG(int, 0));
    QMetaObject::invokeMethod(list.get(), "forceLayout");
    int reused = 0;
    for (FeedRow* row : rowsOf(list.get())) {
        if (!row->isVisible()) continue;
        const int index = row->property("index").toInt();
        EXPECT_FALSE(row->taking()) << index;
        EXPECT_DOUBLE_EQ(row->height(), heightOf(index)) << "row " << index << " laid out at its new height";
        EXPECT_FALSE(row->revealed()) << index;
        if (first.contains(row)) ++reused;
    }
    EXPECT_GT(reused, 0) << "rows of the first place were given messages of the third";
}

// A row far from the rows built is brought to where it is asked: the list builds on the way only
// the rows that stay in view (the list view lays a row it has not built out at its bottom edge
// first; the row that stands there is the one chosen), and the row stands at its alignment.
TEST_F(FeedRowReuse, ARowBroughtIntoViewBuildsOnlyTheRowsThatStay) {
    ASSERT_NO_FATAL_FAILURE(show(feedSource, QStringLiteral("FeedRowsReached.qml"), QSize(200, 300)));
    FeedReading reading;
    reading.setList(list.get());

    struct Reach {
        int index;
        double alignment;
    };
    const Reach reaches[] = {{500, 0.9}, {300, 0.5}, {700, 0}, {100, 1}};
    for (const Reach& r : reaches) {
        SCOPED_TRACE(r.index);
        SCOPED_TRACE(r.alignment);
        // From the newest end, its rows built.
        QMetaObject::invokeMethod(list.get(), "positionViewAtBeginning");
        QMetaObject::invokeMethod(list.get(), "forceLayout");
        list->setProperty("made", 0);
        list->setProperty("taken", 0);

        const double y = reading.reach(r.index, r.alignment);
        ASSERT_FALSE(std::isnan(y));
        list->setProperty("contentY", y);
        QMetaObject::invokeMethod(list.get(), "forceLayout");

        int inView = 0;
        QQuickItem* reached = nullptr;
        for (FeedRow* row : rowsOf(list.get())) {
            if (!row->isVisible()) continue;
            ++inView;
            if (row->property("index").toInt() == r.index) reached = row;
        }
        ASSERT_NE(reached, nullptr);
        const double fromBottom = y + list->height() - (reached->y() + reached->height());
        EXPECT_NEAR(fromBottom, r.alignment * (list->height() - reached->height()), 0.5)
            << "the row stands at its alignment";
        // One row more at most: a row at an edge let go as the list took its exact place.
        EXPECT_LE(list->property("made").toInt() + list->property("taken").toInt(), inView + 1)
            << "rows built on the way and let go again";
    }
}

// A row given another message tells of a change of the values that differ, and of no other: the
// bindings over a value both messages share do not run again.
TEST(FeedRowMessage, TellsTheChangesOfTheValuesThatDifferAlone) {
    BubbleRow base;
    base.packetId = 100;
    base.fromNum = 7;
    base.body = QStringLiteral("Привет");
    base.plainBody = base.body;
    base.bodyWidth = 60;
    base.author = QStringLiteral("Маяк");
    struct Change {
        const char* what;
        std::function<void(BubbleRow&)> change;
        std::set<std::string> told;
    };
    const Change changes[] = {
        {"the body", [](BubbleRow& m) { m.body = QStringLiteral("Пока"); }, {"message"}},
        {"the author", [](BubbleRow& m) { m.author = QStringLiteral("Буй"); }, {"message"}},
        {"the packet", [](BubbleRow& m) { m.packetId = 101; }, {"message", "packetId"}},
        {"the sender", [](BubbleRow& m) { m.fromNum = 8; }, {"message", "fromNum"}},
        {"own", [](BubbleRow& m) { m.outgoing = true; }, {"message", "outgoing"}},
        {"filtered", [](BubbleRow& m) { m.filtered = true; }, {"message", "filtered"}},
        {"folded", [](BubbleRow& m) { m.collapsed = true; }, {"message", "collapsed"}},
        {"the text's width", [](BubbleRow& m) { m.bodyWidth = 61; }, {"message", "bodyWidth"}},
        {"a quote", [](BubbleRow& m) { m.quote.shown = true; }, {"message", "quoted"}},
        {"the quote's text", [](BubbleRow& m) { m.quote.text = QStringLiteral("…"); }, {"message"}},
        {"a day", [](BubbleRow& m) { m.startsDay = true; }, {"message", "startsDay"}},
        {"links", [](BubbleRow& m) { m.links = true; }, {"message", "links"}},
        {"a reaction", [](BubbleRow& m) { m.reactions = {QVariantMap{}}; }, {"message", "reactionCount"}},
        {"the fill",
         [](BubbleRow& m) { m.facts.colour = BubbleColour::primaryContainer; },
         {"message", "facts", "colour"}},
        {"space above", [](BubbleRow& m) { m.facts.spacingAbove = 8; }, {"message", "facts", "spacingAbove"}},
        {"space below", [](BubbleRow& m) { m.facts.spacingBelow = 8; }, {"message", "facts", "spacingBelow"}},
        {"the author line", [](BubbleRow& m) { m.facts.showAuthor = true; }, {"message", "facts", "showAuthor"}},
        {"the avatar", [](BubbleRow& m) { m.facts.showAvatar = true; }, {"message", "facts", "showAvatar"}},
        {"the time", [](BubbleRow& m) { m.facts.time = QStringLiteral("12:00"); }, {"message", "facts"}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        FeedRow row;
        row.setMessage(base);
        // Every value of the message the row tells of.
        std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
        const QMetaObject* type = row.metaObject();
        for (int i = type->propertyOffset(); i < type->propertyCount(); ++i) {
            const QMetaProperty property = type->property(i);
            if (property.hasNotifySignal())
                spies[property.name()] = std::make_unique<QSignalSpy>(&row, property.notifySignal());
        }
        BubbleRow next = base;
        c.change(next);
        row.setMessage(next);
        std::set<std::string> told;
        for (const auto& [name, spy] : spies)
            if (!spy->isEmpty()) told.insert(name);
        EXPECT_EQ(told, c.told);
        EXPECT_TRUE(row.message() == next);
        // The same message again tells nothing.
        for (const auto& [name, spy] : spies) spy->clear();
        row.setMessage(next);
        for (const auto& [name, spy] : spies) EXPECT_TRUE(spy->isEmpty()) << name;
    }
}
