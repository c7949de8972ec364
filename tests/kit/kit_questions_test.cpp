// The kit's question dialog, choice chip and scrolling page body drawn on their own: a question
// answers Enter, Space and Esc as its default and dismissing answers say, names its buttons for a
// screen reader and stacks them where a row would not fit; a chip is one check box for a screen
// reader that reports a pick by every key; a page body stops at its ends and has a scroll bar.
#include "kit/kit.h"
#include "support/qml_render.h"
#include "support/quick_items.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAccessible>
#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

using screens::findItem;
using screens::waitFor;

QStringList questionWarnings;
void collectQuestionWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) questionWarnings.append(message);
}

const char* const kQuestions = R"(
import QtQuick
import TarvoltMesh.Kit

Rectangle {
    id: root
    color: Theme.background
    property var given: []
    property int ran: 0

    QuestionDialog {
        objectName: "yesNo"
        title: "Вы уверены?"
        answers: [{ text: "Отмена", name: "cancelButton" },
                  { text: "Пересоздать", filled: true, destructive: true, name: "confirmButton" }]
        onAnswered: value => root.given = root.given.concat([value])
    }
    QuestionDialog {
        objectName: "threeAnswers"
        title: "Сброс настроек"
        text: "Сброс к заводским настройкам удалит данные устройства и приложения."
        dismissed: -1
        defaultAnswer: 7
        answers: [{ text: "Отмена", value: -1 },
                  { text: "Удалить все настройки, ключи и BLE-соединения?", value: 5, destructive: true },
                  { text: "Удалить все настройки?", value: 7, destructive: true }]
        onAnswered: value => root.given = root.given.concat([value])
    }
}
)";

class KitQuestions : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "rendered checks need an X display: is Xvfb installed? (the GUI test main starts one)";
        if (QQuickStyle::name() != "Material") QQuickStyle::setStyle("Material");
        questionWarnings.clear();
        _previous = qInstallMessageHandler(collectQuestionWarnings);
    }
    void TearDown() override {
        if (_previous) qInstallMessageHandler(_previous);
    }

    std::unique_ptr<QmlRender> show(const char* qml, QSize size) {
        auto render = std::make_unique<QmlRender>(size, [](QQmlEngine& engine) { registerKitQmlModule(engine); });
        if (!render->loadText(qml)) {
            ADD_FAILURE() << render->errors().toStdString();
            return nullptr;
        }
        render->window()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(render->window(), 60000));
        holdActive(render->window());
        return render;
    }
    // Makes the window the display's focused one again: Esc reaches a popup through it, and the
    // test display has no window manager to keep it focused.
    static void holdActive(QQuickWindow* window) {
        if (window->isActive()) return;
        window->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, 60000));
    }
    static QObject* open(QmlRender& render, const char* name) {
        QObject* dialog = render.root()->findChild<QObject*>(QString::fromLatin1(name));
        if (!dialog) return nullptr;
        QMetaObject::invokeMethod(dialog, "open");
        const bool opened = waitFor(
            [&] { return dialog->property("opened").toBool() && dialog->property("opacity").toDouble() == 1.0; });
        return opened ? dialog : nullptr;
    }
    static QList<QQuickItem*> buttons(QObject* dialog) {
        QList<QQuickItem*> found;
        auto* footer = qvariant_cast<QQuickItem*>(dialog->property("footer"));
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->inherits("QQuickAbstractButton") && item->isVisible()) found.append(item);
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(footer);
        return found;
    }
    static QQuickItem* buttonOf(QObject* dialog, const QString& text) {
        for (QQuickItem* button : buttons(dialog))
            if (button->property("text").toString() == text) return button;
        return nullptr;
    }
    static QVariantList given(QmlRender& render) { return render.root()->property("given").toList(); }

    QtMessageHandler _previous = nullptr;
};

}  // namespace

// Enter and Space take the answer that has the focus as the question opens, Esc the dismissing
// one; every way answers once and closes the question, an answer other than the dismissing one
// as `accepted`, the dismissing one as `rejected`.
TEST_F(KitQuestions, KeysGiveTheDefaultOrTheDismissingAnswer) {
    auto render = show(kQuestions, QSize(640, 480));
    ASSERT_TRUE(render);
    struct Case {
        const char* dialog;
        Qt::Key key;
        int answer;
    };
    for (const Case& c : {Case{"yesNo", Qt::Key_Return, 0}, Case{"yesNo", Qt::Key_Space, 0},
                          Case{"yesNo", Qt::Key_Escape, 0}, Case{"threeAnswers", Qt::Key_Return, 7},
                          Case{"threeAnswers", Qt::Key_Enter, 7}, Case{"threeAnswers", Qt::Key_Escape, -1}}) {
        const std::string what = std::string(c.dialog) + " key " + std::to_string(int(c.key));
        render->root()->setProperty("given", QVariantList());
        QObject* dialog = open(*render, c.dialog);
        ASSERT_NE(dialog, nullptr) << what;
        QSignalSpy accepted(dialog, SIGNAL(accepted()));
        QSignalSpy rejected(dialog, SIGNAL(rejected()));
        holdActive(render->window());
        QTest::keyClick(render->window(), c.key);
        ASSERT_TRUE(waitFor([&] { return !dialog->property("visible").toBool(); })) << what << ": still open";
        EXPECT_EQ(given(*render), QVariantList{c.answer}) << what;
        const bool dismissing = c.answer == dialog->property("dismissed").toInt();
        EXPECT_EQ(accepted.count(), dismissing ? 0 : 1) << what;
        EXPECT_EQ(rejected.count(), dismissing ? 1 : 0) << what;
    }
    EXPECT_TRUE(questionWarnings.isEmpty()) << questionWarnings.join('\n').toStdString();
}

// The answers are buttons named by their texts, the destructive one in the error colour; `ask`
// runs its function only for an answer other than the dismissing one.
TEST_F(KitQuestions, AnswersAreNamedButtonsAndAskRunsOnlyOnYes) {
    auto render = show(kQuestions, QSize(640, 480));
    ASSERT_TRUE(render);
    QObject* dialog = open(*render, "yesNo");
    ASSERT_NE(dialog, nullptr);
    QQuickItem* cancel = buttonOf(dialog, "Отмена");
    QQuickItem* confirm = buttonOf(dialog, "Пересоздать");
    ASSERT_TRUE(cancel && confirm);
    EXPECT_EQ(confirm->objectName(), "confirmButton");
    for (QQuickItem* button : {cancel, confirm}) {
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(spoken, nullptr);
        EXPECT_EQ(spoken->role(), QAccessible::Button);
        EXPECT_EQ(spoken->text(QAccessible::Name), button->property("text").toString());
    }
    EXPECT_TRUE(confirm->property("danger").toBool());
    EXPECT_FALSE(cancel->property("danger").toBool());
    EXPECT_LT(cancel->mapToScene({}).x(), confirm->mapToScene({}).x()) << "the confirming answer stands last";
    QMetaObject::invokeMethod(dialog, "close");
    ASSERT_TRUE(waitFor([&] { return !dialog->property("visible").toBool(); }));

    QQmlEngine* engine = qmlEngine(render->root());
    const QJSValue count = engine->evaluate(QStringLiteral("(function(root) { return function() { root.ran++ } })"))
                               .call({engine->newQObject(render->root())});
    QJSValue ask = engine->newQObject(dialog).property(QStringLiteral("ask"));
    for (const char* press : {"Отмена", "Пересоздать"}) {
        ask.callWithInstance(engine->newQObject(dialog), {QStringLiteral("Вы уверены?"), count});
        ASSERT_TRUE(waitFor([&] { return dialog->property("opened").toBool(); }));
        QQuickItem* button = buttonOf(dialog, QString::fromUtf8(press));
        ASSERT_NE(button, nullptr);
        QMetaObject::invokeMethod(button, "clicked");
        ASSERT_TRUE(waitFor([&] { return !dialog->property("visible").toBool(); }));
    }
    EXPECT_EQ(render->root()->property("ran").toInt(), 1) << "the function ran for another answer than yes";
    EXPECT_TRUE(questionWarnings.isEmpty()) << questionWarnings.join('\n').toStdString();
}

// Answers that do not fit one row stand across the dialog, the last on top, their labels
// wrapped inside them; Tab goes through them and stays in the question.
TEST_F(KitQuestions, AnswersStackWhereTheRowWouldNotFit) {
    auto render = show(kQuestions, QSize(360, 640));
    ASSERT_TRUE(render);
    QObject* dialog = open(*render, "threeAnswers");
    ASSERT_NE(dialog, nullptr);
    auto* surface = qvariant_cast<QQuickItem*>(dialog->property("background"));
    const QRectF box = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
    const QStringList order{"Удалить все настройки?", "Удалить все настройки, ключи и BLE-соединения?", "Отмена"};
    double above = -1;
    for (const QString& text : order) {
        QQuickItem* button = buttonOf(dialog, text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        const QRectF place = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        EXPECT_GT(place.top(), above) << text.toStdString() << " stands out of order";
        above = place.top();
        EXPECT_TRUE(box.contains(place)) << text.toStdString() << " stands outside the question";
        EXPECT_DOUBLE_EQ(button->width(), surface->width() - 48) << text.toStdString();
        QQuickItem* label = findItem(button, "buttonLabel");
        ASSERT_NE(label, nullptr);
        EXPECT_LE(label->property("contentWidth").toDouble(), label->width() + 0.5) << text.toStdString() << " is cut";
    }
    EXPECT_GT(buttonOf(dialog, order[1])->height(), 40) << "the long answer is not wrapped";

    QSet<QQuickItem*> reached;
    for (int press = 0; press < 6; ++press) {
        holdActive(render->window());
        QTest::keyClick(render->window(), Qt::Key_Tab);
        QQuickItem* focused = render->window()->activeFocusItem();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(buttons(dialog).contains(focused)) << "Tab left the answers";
        reached.insert(focused);
    }
    EXPECT_EQ(reached.size(), 3);
    EXPECT_TRUE(questionWarnings.isEmpty()) << questionWarnings.join('\n').toStdString();
}

// A choice chip is one check box with its label for a screen reader, checked while chosen. The
// pointer, Space, Enter and a screen reader's press or toggle each report one pick; the chip
// leaves `chosen` to whoever shows it.
TEST_F(KitQuestions, ChoiceChipIsACheckBoxThatReportsEveryPick) {
    auto render = show(R"(
import QtQuick
import TarvoltMesh.Kit

Rectangle {
    color: Theme.background
    property int picks: 0
    Row {
        x: 16
        y: 16
        spacing: 8
        ChoiceChip { objectName: "off"; text: "за час"; onClicked: picks++ }
        ChoiceChip { objectName: "on"; text: "за сутки"; chosen: true; onClicked: picks++ }
    }
}
)",
                       QSize(320, 80));
    ASSERT_TRUE(render);
    QQuickItem* off = findItem(render->root(), "off");
    QQuickItem* on = findItem(render->root(), "on");
    ASSERT_TRUE(off && on);
    for (QQuickItem* chip : {off, on}) {
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(chip);
        ASSERT_NE(spoken, nullptr);
        EXPECT_EQ(spoken->role(), QAccessible::CheckBox);
        EXPECT_EQ(spoken->text(QAccessible::Name), chip->property("text").toString());
        EXPECT_TRUE(spoken->state().checkable);
        EXPECT_EQ(bool(spoken->state().checked), chip == on);
    }
    // The check mark in front of a chosen chip's label widens it.
    EXPECT_GT(on->width(), findItem(on, "chipLabel")->width() + 32);

    int expected = 0;
    off->forceActiveFocus(Qt::TabFocusReason);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(render->window(), key);
        EXPECT_EQ(render->root()->property("picks").toInt(), ++expected) << "key " << int(key);
    }
    QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(off)->actionInterface();
    ASSERT_NE(actions, nullptr);
    for (const QString& action :
         {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()}) {
        actions->doAction(action);
        EXPECT_EQ(render->root()->property("picks").toInt(), ++expected) << action.toStdString();
    }
    EXPECT_FALSE(off->property("chosen").toBool()) << "the chip chose itself";
    EXPECT_TRUE(questionWarnings.isEmpty()) << questionWarnings.join('\n').toStdString();
}

// A page's scrolling body: its column 16 pixels from the top and the bottom (or the spaces it
// is given), stopping at its ends, with a scroll bar.
TEST_F(KitQuestions, PageScrollStopsAtItsEndsWithAScrollBar) {
    auto render = show(R"(
import QtQuick
import TarvoltMesh.Kit

Item {
    PageScroll {
        objectName: "plain"
        width: 300
        spacing: 8
        Rectangle { width: 10; height: 400 }
        Rectangle { width: 10; height: 400 }
    }
    PageScroll {
        objectName: "spaced"
        x: 300
        width: 300
        topSpace: 8
        bottomSpace: 32
        Rectangle { width: 10; height: 900 }
    }
}
)",
                       QSize(600, 400));
    ASSERT_TRUE(render);
    struct Case {
        const char* name;
        double columnTop;
        double contentHeight;
    };
    for (const Case& c : {Case{"plain", 16, 16 + 808 + 16}, Case{"spaced", 8, 8 + 900 + 32}}) {
        QQuickItem* scroll = findItem(render->root(), c.name);
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->height(), 400) << c.name << " does not fill its page";
        EXPECT_EQ(scroll->property("boundsBehavior").toInt(), 0) << c.name << " does not stop at its ends";
        QQuickItem* column = qvariant_cast<QQuickItem*>(scroll->property("column"));
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->y(), c.columnTop) << c.name;
        EXPECT_EQ(scroll->property("contentHeight").toDouble(), c.contentHeight) << c.name;
        int bars = 0;
        for (QQuickItem* child : scroll->childItems())
            bars += child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == Qt::Vertical;
        EXPECT_EQ(bars, 1) << c.name << " has no scroll bar";
    }
    EXPECT_TRUE(questionWarnings.isEmpty()) << questionWarnings.join('\n').toStdString();
}
