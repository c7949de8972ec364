// The review of a configuration file as drawn: its ticks, notes and "Записать" follow the review
// as it changes, from the screen or from the program. The dialog reads the review through its
// bindings only, so a change that is not announced never reaches it.
#include "config/profile_plan.h"
#include "config/ui/profile_review.h"
#include "kit/kit_services.h"
#include "support/feature_window.h"
#include "support/qml_render.h"
#include "support/quick_items.h"

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

void qml_register_types_TarvoltMesh_Config();
void qml_register_types_TarvoltMesh_Map();

namespace {

using screens::findItem;
using screens::waitFor;

const char* const kReviewDialog = R"(
import QtQuick
import TarvoltMesh.Config

Item {
    width: 640
    height: 720
    ProfileReviewDialog { objectName: "reviewDialog" }
}
)";

ProfileItem reviewItem(ProfileSection section, const QString& title, bool late = false) {
    return ProfileItem{section, title, {}, late, {}};
}

// Every item under `root`, itself included.
QList<QQuickItem*> itemsUnder(QQuickItem* root) {
    QList<QQuickItem*> items{root};
    for (QQuickItem* child : root->childItems()) items += itemsUnder(child);
    return items;
}

}  // namespace

TEST(ReviewDialog, TicksNotesAndTheWriteButtonFollowTheReview) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "the dialog is drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    if (QQuickStyle::name() != "Material") QQuickStyle::setStyle("Material");
    ProfilePlan plan;
    plan.items = {reviewItem(ProfileSection::device, "Устройство"), reviewItem(ProfileSection::security, "Ключи ноды"),
                  reviewItem(ProfileSection::modules, "MQTT", true)};
    ProfileReview review(plan);

    QmlRender render(QSize(640, 720), [](QQmlEngine& engine) {
        registerKitQmlModule(engine);
        FeatureWindow::registerModule(qml_register_types_TarvoltMesh_Map);
        FeatureWindow::registerModule(qml_register_types_TarvoltMesh_Config);
    });
    ASSERT_TRUE(render.loadText(kReviewDialog)) << render.errors().toStdString();
    QObject* dialog = render.root()->findChild<QObject*>(QStringLiteral("reviewDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->setProperty("review", QVariant::fromValue(&review));
    render.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(render.window(), 60000));
    QMetaObject::invokeMethod(dialog, "open");
    QQuickItem* scene = render.window()->contentItem();
    ASSERT_TRUE(waitFor([&] { return findItem(scene, QStringLiteral("reviewRow2")) != nullptr; }));
    QQuickItem* write = findItem(scene, QStringLiteral("writeButton"));
    ASSERT_NE(write, nullptr);

    const auto ticks = [&] {
        QString shown;
        for (int row = 0; row < 3; ++row) {
            QQuickItem* item = findItem(scene, QStringLiteral("reviewRow%1").arg(row));
            shown += item && item->property("checked").toBool() ? QLatin1Char('x') : QLatin1Char('-');
        }
        return shown;
    };
    const auto lateNoteShown = [&] {
        for (QQuickItem* label : itemsUnder(scene))
            if (label->isVisible() && label->property("text").toString().startsWith(QStringLiteral("Последними")))
                return true;
        return false;
    };
    // The rows in the order of the sections: device, modules, security. Device and modules
    // ticked, security not; the late steps are announced.
    EXPECT_EQ(ticks(), QStringLiteral("xx-"));
    EXPECT_TRUE(lateNoteShown());
    EXPECT_TRUE(write->isEnabled());

    // Changed by the program: the screen follows each change.
    review.setChosen(1, false);
    EXPECT_TRUE(waitFor([&] { return ticks() == QStringLiteral("x--"); })) << ticks().toStdString();
    EXPECT_TRUE(waitFor([&] { return !lateNoteShown(); }));
    review.setChosen(2, true);
    EXPECT_TRUE(waitFor([&] { return ticks() == QStringLiteral("x-x"); })) << ticks().toStdString();
    review.setChosen(0, false);
    review.setChosen(2, false);
    EXPECT_TRUE(waitFor([&] { return ticks() == QStringLiteral("---") && !write->isEnabled(); }))
        << ticks().toStdString();

    // Ticked on the screen: the review and the screen agree.
    QQuickItem* modules = findItem(scene, QStringLiteral("reviewRow1"));
    ASSERT_NE(modules, nullptr);
    QMetaObject::invokeMethod(modules, "activated");
    EXPECT_EQ(review.chosen(), QSet<ProfileSection>{ProfileSection::modules});
    EXPECT_TRUE(waitFor([&] { return ticks() == QStringLiteral("-x-") && write->isEnabled() && lateNoteShown(); }));
}

// In a narrow, low window the dialog stays inside the window: its rows scroll above the buttons
// and their last line can be brought fully into view. While more lies below, a scroll bar stays
// shown to say so; at the end it is the plain one of every other list again.
TEST(ReviewDialog, ANarrowLowWindowScrollsTheRowsAboveTheButtons) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "the dialog is drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    if (QQuickStyle::name() != "Material") QQuickStyle::setStyle("Material");
    ProfilePlan plan;
    plan.items = {reviewItem(ProfileSection::device, "Устройство"), reviewItem(ProfileSection::security, "Ключи ноды"),
                  reviewItem(ProfileSection::modules, "MQTT", true), reviewItem(ProfileSection::channels, "Каналы"),
                  reviewItem(ProfileSection::owner, "Владелец")};
    ProfileReview review(plan);
    QmlRender render(QSize(360, 520), [](QQmlEngine& engine) {
        registerKitQmlModule(engine);
        FeatureWindow::registerModule(qml_register_types_TarvoltMesh_Map);
        FeatureWindow::registerModule(qml_register_types_TarvoltMesh_Config);
    });
    ASSERT_TRUE(render.loadText(QString::fromUtf8(kReviewDialog)
                                    .replace(QStringLiteral("width: 640"), QStringLiteral("width: 360"))
                                    .replace(QStringLiteral("height: 720"), QStringLiteral("height: 520"))
                                    .toUtf8()))
        << render.errors().toStdString();
    auto* dialog = render.root()->findChild<QObject*>(QStringLiteral("reviewDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->setProperty("review", QVariant::fromValue(&review));
    render.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(render.window(), 60000));
    QMetaObject::invokeMethod(dialog, "open");
    QQuickItem* scene = render.window()->contentItem();
    QQuickItem* rows = nullptr;
    QQuickItem* write = nullptr;
    ASSERT_TRUE(waitFor([&] {
        rows = findItem(scene, QStringLiteral("reviewRows"));
        write = findItem(scene, QStringLiteral("writeButton"));
        return rows && write && dialog->property("opened").toBool();
    }));
    ASSERT_GT(rows->property("contentHeight").toDouble(), rows->height()) << "the rows fit: no scrolling to check";
    const double dialogTop = dialog->property("y").toDouble();
    const double dialogBottom = dialogTop + dialog->property("height").toDouble();
    EXPECT_GE(dialogTop, 0);
    EXPECT_LE(dialogBottom, 520) << "the dialog runs out of the window";
    const double rowsBottom = rows->mapToScene(QPointF(0, rows->height())).y();
    EXPECT_LE(rowsBottom, write->mapToScene(QPointF(0, 0)).y()) << "the rows run under the buttons";
    QObject* bar = rows->property("ScrollBar.vertical").value<QObject*>();
    if (!bar) {
        for (QQuickItem* item : itemsUnder(rows->parentItem()))
            if (item->inherits("QQuickScrollBar")) bar = item;
    }
    ASSERT_NE(bar, nullptr);
    constexpr int alwaysOn = 2;  // ScrollBar.AlwaysOn
    // At the top, with rows hidden below: the bar is shown without any scrolling.
    EXPECT_EQ(bar->property("policy").toInt(), alwaysOn) << "nothing says that the rows go on";
    EXPECT_TRUE(waitFor([&] {
        auto* handle = bar->property("contentItem").value<QQuickItem*>();
        return handle && handle->isVisible() && handle->opacity() == 1.0;
    })) << "the bar's handle is not drawn";
    EXPECT_LT(bar->property("size").toDouble(), 1.0);
    // Scrolled to the end, the content's last pixel is in the viewport, and the bar is the plain
    // one: shown only while the rows move.
    rows->setProperty("contentY", rows->property("contentHeight").toDouble() - rows->height());
    EXPECT_NEAR(rows->property("contentY").toDouble() + rows->height(), rows->property("contentHeight").toDouble(),
                0.5);
    EXPECT_TRUE(waitFor([&] { return bar->property("policy").toInt() != alwaysOn; }));
}
