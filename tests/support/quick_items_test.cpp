// The screen tests' click helper on a plain list in a window of the test display: it scrolls the
// row into view within the list's ends and the click reaches the row, also where the list's
// content does not start at 0.
#include "support/quick_items.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>
#include <ostream>

namespace {

// Forty rows of 50 px in a list 400 px high; every tap on a row is recorded by its label.
const char kList[] = R"(
import QtQuick

ListView {
    id: list
    width: 300
    height: 400
    // Every row made, also those out of view, so that a test can find one before it is scrolled to.
    cacheBuffer: 2000
    property var tapped: []
    model: ListModel { id: rows }
    delegate: Rectangle {
        required property string label
        objectName: label
        width: ListView.view.width
        height: 50
        color: "white"
        TapHandler { onTapped: list.tapped = list.tapped.concat([label]) }
    }
    function fill() { for (let i = 0; i < 40; ++i) rows.append({ label: "row" + i }) }
    // Leaves rows 0 and 5 only, in one change of the model.
    function narrow() { rows.remove(6, 34); rows.remove(1, 4) }
}
)";

struct Case {
    const char* name;
    bool fromBottom;     // the list laid out from the bottom (its content above 0)
    double scrolledTo;   // contentY before the rows change (from the list's top end)
    bool narrowed;       // rows removed while the list stands there
    const char* target;  // the row clicked
};

// A case is named by its name in the test's output.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ClickAtRest : public ::testing::TestWithParam<Case> {};

TEST_P(ClickAtRest, ReachesTheRowWithinTheListsEnds) {
    const Case& c = GetParam();
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(300, 400);
    QQmlComponent component(&engine);
    component.setData(kList, QUrl(QStringLiteral("qrc:/tests/ClickList.qml")));
    std::unique_ptr<QQuickItem> list(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_NE(list, nullptr) << component.errorString().toStdString();
    list->setParentItem(window.contentItem());
    if (c.fromBottom) {
        list->setProperty("verticalLayoutDirection", 1);  // ListView.BottomToTop
        list->setProperty("topMargin", 8);
        list->setProperty("bottomMargin", 8);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMetaObject::invokeMethod(list.get(), "fill");
    ASSERT_TRUE(screens::waitFor([&] { return list->property("count").toInt() == 40; }, 10));

    if (c.scrolledTo != 0 || c.narrowed) {
        const double top = list->property("originY").toDouble() - list->property("topMargin").toDouble();
        list->setProperty("contentY", top + c.scrolledTo);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(screens::waitForFrames(window));
    }
    if (c.narrowed) {
        QMetaObject::invokeMethod(list.get(), "narrow");
        ASSERT_TRUE(screens::waitFor([&] { return list->property("count").toInt() == 2; }, 10));
    }

    QQuickItem* row = nullptr;
    ASSERT_TRUE(screens::waitFor(
        [&] {
            row = screens::findItem(list.get(), QString::fromLatin1(c.target));
            return row != nullptr;
        },
        10));
    if (c.narrowed) {
        // The case of the fault: the rows left stand where they stood, below the content's 0.
        ASSERT_TRUE(screens::waitFor([&] { return list->property("originY").toDouble() > 0; }, 10))
            << "the list's content starts at " << list->property("originY").toDouble();
    }

    ASSERT_TRUE(screens::clickAtRest(window, row));
    EXPECT_TRUE(screens::waitFor([&] { return !list->property("tapped").toStringList().isEmpty(); }, 10))
        << "the click reached no row (contentY " << list->property("contentY").toDouble() << ", originY "
        << list->property("originY").toDouble() << ")";
    EXPECT_EQ(list->property("tapped").toStringList(), QStringList{QString::fromLatin1(c.target)});
}

INSTANTIATE_TEST_SUITE_P(Lists, ClickAtRest,
                         ::testing::Values(Case{"far_down", false, 0, false, "row30"},
                                           // Rows removed above and below the one in view while the list stood scrolled
                                           // down leave it where it stood: the content then starts below 0.
                                           Case{"narrowed_while_scrolled", false, 250, true, "row5"},
                                           Case{"from_bottom_far_up", true, 0, false, "row30"}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
