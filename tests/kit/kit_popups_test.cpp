// The kit's popups drawn on their own: menu, dialog, bottom sheet, tooltip and the multi-line
// field load without warnings in every theme and answer the pointer and the keyboard as users
// expect (a highlight that leaves with the pointer, Esc that closes, a sheet pulled down by its
// handle).
#include "kit/kit.h"
#include "kit/kit_services.h"
#include "kit/theme.h"
#include "settings/appearance.h"
#include "support/qml_render.h"
#include "support/quick_items.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <map>

namespace {

using screens::findItem;
using screens::waitFor;

QStringList popupWarnings;
void collectPopupWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) popupWarnings.append(message);
}

const char* const kPopups = R"(
import QtQuick
import TarvoltMesh.Kit

Rectangle {
    id: root
    color: Theme.background
    property string chosen
    property int dialogAnswers: 0

    Column {
        x: 16
        y: 16
        spacing: 12
        IconButton { objectName: "menuButton"; icon.name: Icons.search; hint: "Ещё"; onClicked: menu.open() }
        KitTextArea {
            objectName: "area"
            width: 320
            label: "Заметка"
            placeholderText: "Несколько строк"
            helperText: "Видно только вам"
        }
        FilledButton { objectName: "afterArea"; text: "Сохранить" }
        BusySpinner { objectName: "pageSpinner"; width: 48; height: 48; label: "Загрузка" }
    }

    Column {
        x: 360
        y: 16
        spacing: 12
        KitGrowingField {
            objectName: "growing"
            width: 260
            label: "Ссылка"
            placeholderText: "https://example.org/e/#…"
            trailingIconName: Icons.search
            trailingIconLabel: "Вставить"
        }
        FilledButton { objectName: "afterGrowing"; text: "Готово" }
    }

    KitMenu {
        id: menu
        objectName: "kitMenu"
        x: 16
        y: 64
        KitMenuItem { objectName: "first"; text: "Скрыть отфильтрованные"; icon.name: Icons.search; onTriggered: root.chosen = text }
        KitMenuItem { objectName: "second"; text: "Отключить фильтрацию"; onTriggered: root.chosen = text }
        KitMenuItem { objectName: "third"; text: "Удалить"; danger: true; onTriggered: root.chosen = text }
    }

    KitDialog {
        id: dialog
        objectName: "kitDialog"
        title: "Свернуть в трей?"
        text: "Программа продолжит принимать сообщения."
        actions: [
            TextButton { objectName: "dialogNo"; text: "Выйти"; onClicked: dialog.reject() },
            FilledButton { objectName: "dialogYes"; text: "Свернуть"; onClicked: { root.dialogAnswers++; dialog.accept() } }
        ]
    }

    KitDialog {
        id: question
        objectName: "question"
        title: "Вы уверены?"
        actions: [
            TextButton { text: "Отмена"; onClicked: question.reject() },
            FilledButton { text: "Перезагрузка"; onClicked: question.accept() }
        ]
    }

    KitSheet {
        id: sheet
        objectName: "kitSheet"
        Text { text: "Строка 1"; color: Theme.onSurface }
        Text { text: "Строка 2"; color: Theme.onSurface }
        FilledButton { objectName: "sheetAction"; text: "Действие" }
        Item { width: 1; height: 200 }
    }
}
)";

class KitPopups : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "rendered checks need an X display: is Xvfb installed? (the GUI test main starts one)";
        if (QQuickStyle::name() != "Material") QQuickStyle::setStyle("Material");
        popupWarnings.clear();
        _previous = qInstallMessageHandler(collectPopupWarnings);
    }
    void TearDown() override {
        if (_previous) qInstallMessageHandler(_previous);
        KitServices::current().theme().setChoice(AppTheme::system);
    }

    std::unique_ptr<QmlRender> show() {
        auto render =
            std::make_unique<QmlRender>(QSize(640, 520), [](QQmlEngine& engine) { registerKitQmlModule(engine); });
        if (!render->loadText(kPopups)) {
            ADD_FAILURE() << render->errors().toStdString();
            return nullptr;
        }
        render->window()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(render->window(), 60000));
        // Esc reaches a popup through the focused window (Xvfb has no window manager to focus it).
        render->window()->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(render->window(), 60000));
        return render;
    }

    // Makes the window the display's focused one again (there is no window manager to keep it).
    static void holdActive(QQuickWindow* window) {
        if (window->isActive()) return;
        window->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, 60000));
    }
    static QObject* popup(QmlRender& render, const char* name) {
        return render.root()->findChild<QObject*>(QString::fromLatin1(name));
    }
    static QQuickItem* itemOf(QObject* object, const char* property) {
        return qvariant_cast<QQuickItem*>(object->property(property));
    }
    static QPoint centre(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    static bool opened(QObject* popup) { return popup->property("opened").toBool(); }
    static bool closed(QObject* popup) { return !popup->property("visible").toBool(); }
    // Opens a sheet and waits until it stands fully open.
    static bool openFully(QObject* sheet) {
        QMetaObject::invokeMethod(sheet, "open");
        return waitFor([&] { return opened(sheet) && sheet->property("position").toDouble() == 1.0; });
    }
    // Drags a sheet's handle `distance` pixels down (up when negative) in ten steps and lets go.
    static void pullHandle(QQuickWindow* window, QQuickItem* handle, int distance) {
        const QPoint from = centre(handle);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        const int steps = 10;
        for (int step = 1; step <= steps; ++step)
            QTest::mouseMove(window, from + QPoint(0, distance * step / steps), 16);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, distance), 16);
    }

    QtMessageHandler _previous = nullptr;
};

QQuickItem* menuItem(QObject* menu, int index) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    return item;
}

double layerOpacity(QQuickItem* item) { return qvariant_cast<QQuickItem*>(item->property("background"))->opacity(); }

}  // namespace

TEST_F(KitPopups, DrawInEveryThemeWithoutWarnings) {
    Theme& theme = KitServices::current().theme();
    for (AppTheme choice : {AppTheme::light, AppTheme::dark, AppTheme::black}) {
        theme.setChoice(choice);
        auto render = show();
        ASSERT_TRUE(render);
        QObject* menu = popup(*render, "kitMenu");
        ASSERT_NE(menu, nullptr);
        QMetaObject::invokeMethod(menu, "open");
        ASSERT_TRUE(waitFor([&] { return opened(menu); }));
        QQuickItem* surface = itemOf(menu, "background");
        EXPECT_EQ(surface->property("radius").toInt(), 12);
        EXPECT_EQ(surface->property("color").value<QColor>(), theme.surfaceContainer());
        EXPECT_TRUE(surface->property("layer").value<QObject*>()->property("enabled").toBool());  // the shadow
        // The text is readable on the menu in every theme.
        const QColor label = findItem(menuItem(menu, 0), "menuItemLabel")->property("color").value<QColor>();
        EXPECT_GE(kit::contrastRatio(label, theme.surfaceContainer()), kit::textContrast);
        const QString picture = QString("kit_popups_menu_%1.png").arg(appThemeName(choice));
        EXPECT_FALSE(render->saveTo(QDir(QmlRender::screenshotDir()).filePath(picture)).isEmpty());
        QMetaObject::invokeMethod(menu, "close");
        ASSERT_TRUE(waitFor([&] { return closed(menu); }));

        QObject* dialog = popup(*render, "kitDialog");
        QMetaObject::invokeMethod(dialog, "open");
        ASSERT_TRUE(waitFor([&] { return opened(dialog); }));
        EXPECT_EQ(itemOf(dialog, "background")->property("radius").toInt(), 28);
        const QString dialogPicture = QString("kit_popups_dialog_%1.png").arg(appThemeName(choice));
        EXPECT_FALSE(render->saveTo(QDir(QmlRender::screenshotDir()).filePath(dialogPicture)).isEmpty());
        QMetaObject::invokeMethod(dialog, "close");
        ASSERT_TRUE(waitFor([&] { return closed(dialog); }));

        QObject* sheet = popup(*render, "kitSheet");
        ASSERT_TRUE(openFully(sheet));
        // The sheet stands out from the dimmed page behind it: its top edge, as drawn, against the
        // page just above it.
        {
            const QImage drawn = render->window()->grabWindow();
            const qreal scale = drawn.width() / qreal(render->window()->width());
            QQuickItem* surface = itemOf(sheet, "background");
            const QPointF top = surface->mapToScene(QPointF(surface->width() / 2, 0));
            const QColor edge = drawn.pixelColor(QPointF(top.x() * scale, std::ceil(top.y()) * scale).toPoint());
            const QColor behind = drawn.pixelColor(QPointF(top.x() * scale, (top.y() - 3) * scale).toPoint());
            EXPECT_GE(kit::contrastRatio(edge, behind), 1.5)
                << appThemeName(choice).toStdString() << ": the sheet's edge " << edge.name().toStdString()
                << " merges with the page " << behind.name().toStdString();
            // The outline follows the sheet's shape: round at the top, its sides running straight
            // down to the window's edge like the fill, with no rounded bottom corners.
            if (theme.dark()) {
                const QPointF left = surface->mapToScene(QPointF(0, 0));
                const int x = int(std::floor(left.x() * scale));
                const int middle = int((left.y() + surface->height() / 2) * scale);
                const int bottom = int(std::floor((left.y() + surface->height()) * scale)) - 2;
                ASSERT_LT(bottom, drawn.height());
                EXPECT_EQ(drawn.pixelColor(x, bottom), drawn.pixelColor(x, middle))
                    << appThemeName(choice).toStdString() << ": the side line ends above the window's edge";
                EXPECT_EQ(drawn.pixelColor(x + int(4 * scale), bottom), drawn.pixelColor(x + int(4 * scale), middle))
                    << appThemeName(choice).toStdString() << ": the fill ends above the window's edge";
            }
        }
        const QString sheetPicture = QString("kit_popups_sheet_%1.png").arg(appThemeName(choice));
        EXPECT_FALSE(render->saveTo(QDir(QmlRender::screenshotDir()).filePath(sheetPicture)).isEmpty());
    }
    EXPECT_TRUE(popupWarnings.isEmpty()) << popupWarnings.join('\n').toStdString();
}

TEST_F(KitPopups, MenuHighlightLeavesWithThePointerAndKeysChoose) {
    auto render = show();
    ASSERT_TRUE(render);
    QQuickWindow* window = render->window();
    QObject* menu = popup(*render, "kitMenu");
    QMetaObject::invokeMethod(menu, "open");
    ASSERT_TRUE(waitFor([&] { return opened(menu); }));
    QQuickItem* first = menuItem(menu, 0);
    QQuickItem* second = menuItem(menu, 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->property("text").toString(), "Скрыть отфильтрованные");  // the case is kept
    EXPECT_EQ(itemOf(menu, "background")->height(), first->height() * 3 + 16);

    // The pointer over the first entry lights it; over the second, only the second is lit.
    QTest::mouseMove(window, centre(first));
    ASSERT_TRUE(waitFor([&] { return layerOpacity(first) > 0; }));
    QTest::mouseMove(window, centre(second));
    ASSERT_TRUE(waitFor([&] { return layerOpacity(second) > 0; }));
    EXPECT_EQ(layerOpacity(first), 0);
    // Out of the menu: nothing stays lit.
    QTest::mouseMove(window, QPoint(600, 500));
    EXPECT_TRUE(waitFor([&] { return layerOpacity(second) == 0; }));
    EXPECT_EQ(menu->property("currentIndex").toInt(), -1);

    // The keyboard: Down lights the first entry, Down again the second, Enter chooses it.
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_GT(layerOpacity(second), 0);
    EXPECT_EQ(layerOpacity(first), 0);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(render->root()->property("chosen").toString(), "Отключить фильтрацию");
    EXPECT_TRUE(waitFor([&] { return closed(menu); }));

    // Esc closes without a choice; an entry says its role and name.
    render->root()->setProperty("chosen", "");
    QMetaObject::invokeMethod(menu, "open");
    ASSERT_TRUE(waitFor([&] { return opened(menu); }));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return closed(menu); }));
    EXPECT_EQ(render->root()->property("chosen").toString(), "");
    EXPECT_TRUE(popupWarnings.isEmpty()) << popupWarnings.join('\n').toStdString();
}

TEST_F(KitPopups, DialogClosesOnEscAndTabStaysInside) {
    auto render = show();
    ASSERT_TRUE(render);
    QQuickWindow* window = render->window();
    QObject* dialog = popup(*render, "kitDialog");
    QSignalSpy rejected(dialog, SIGNAL(rejected()));
    QMetaObject::invokeMethod(dialog, "open");
    ASSERT_TRUE(waitFor([&] { return opened(dialog); }));
    QQuickItem* footer = itemOf(dialog, "footer");
    QQuickItem* no = findItem(footer, "dialogNo");
    QQuickItem* yes = findItem(footer, "dialogYes");
    ASSERT_TRUE(no && yes);
    EXPECT_LT(no->mapToScene({}).x(), yes->mapToScene({}).x());  // the action last, at the end
    EXPECT_EQ(findItem(itemOf(dialog, "header"), "dialogTitle")->property("text").toString(), "Свернуть в трей?");

    // Tab goes through the dialog's buttons and stays in the dialog; Space presses the focused one.
    QQuickItem* dialogItem = itemOf(dialog, "contentItem")->parentItem();
    bool reachedNo = false, reachedYes = false;
    for (int press = 0; press < 5; ++press) {
        // Other programs' windows share the test display and may take its focus in between.
        holdActive(window);
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem* focused = window->activeFocusItem();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(focused == dialogItem || dialogItem->isAncestorOf(focused)) << "Tab left the dialog";
        reachedNo |= focused == no;
        reachedYes |= focused == yes;
    }
    EXPECT_TRUE(reachedNo && reachedYes);
    holdActive(window);
    yes->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_EQ(render->root()->property("dialogAnswers").toInt(), 1);
    EXPECT_TRUE(waitFor([&] { return closed(dialog); }));

    QMetaObject::invokeMethod(dialog, "open");
    ASSERT_TRUE(waitFor([&] { return opened(dialog); }));
    holdActive(window);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return closed(dialog); }));
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_TRUE(popupWarnings.isEmpty()) << popupWarnings.join('\n').toStdString();
}

TEST_F(KitPopups, SheetClosesWhenItsHandleIsPulledDown) {
    auto render = show();
    ASSERT_TRUE(render);
    QQuickWindow* window = render->window();
    QObject* sheet = popup(*render, "kitSheet");
    ASSERT_NE(sheet, nullptr);
    QQuickItem* handle = findItem(itemOf(sheet, "background"), "sheetHandle");
    ASSERT_NE(handle, nullptr);

    // A short pull springs back: the sheet stays where it was.
    ASSERT_TRUE(openFully(sheet));
    const double restingY = sheet->property("y").toDouble();
    pullHandle(window, handle, 20);
    EXPECT_TRUE(waitFor([&] { return sheet->property("dragOffset").toDouble() == 0; }));
    EXPECT_TRUE(opened(sheet));
    EXPECT_EQ(sheet->property("y").toDouble(), restingY);

    // A pull past the threshold closes it; while pulled it follows the pointer down.
    const QPoint from = centre(handle);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(window, from + QPoint(0, step * 12), 16);
    EXPECT_GT(sheet->property("y").toDouble(), restingY + 60);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, 120), 16);
    EXPECT_TRUE(waitFor([&] { return closed(sheet); }));

    // A pull up does not lift it.
    ASSERT_TRUE(openFully(sheet));
    pullHandle(window, handle, -80);
    EXPECT_TRUE(opened(sheet));
    EXPECT_EQ(sheet->property("y").toDouble(), restingY);

    // Esc closes it, and so does the handle as a button (keyboard and screen readers).
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return closed(sheet); }));
    ASSERT_TRUE(openFully(sheet));
    handle->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_TRUE(waitFor([&] { return closed(sheet); }));
    EXPECT_TRUE(popupWarnings.isEmpty()) << popupWarnings.join('\n').toStdString();
}

// A sheet that opens at a share of the window (long release notes) is as tall as its content when
// that is shorter; a longer one opens at the share, grows as far as its content (or the largest
// share) when its handle is pulled up, gives the growth back when pulled down, and still closes
// on a long pull down.
TEST_F(KitPopups, SheetOpenedAtAShareGrowsWhenPulledUp) {
    auto render = show();
    ASSERT_TRUE(render);
    QQuickWindow* window = render->window();
    QObject* sheet = popup(*render, "kitSheet");
    ASSERT_NE(sheet, nullptr);
    QQuickItem* handle = findItem(itemOf(sheet, "background"), "sheetHandle");
    ASSERT_NE(handle, nullptr);
    const double windowHeight = window->height();
    ASSERT_EQ(windowHeight, 520);

    // Pulls and waits until the sheet has settled (or closed).
    const auto pull = [&](int distance) {
        pullHandle(window, handle, distance);
        return waitFor([&] { return sheet->property("dragOffset").toDouble() == 0 || closed(sheet); });
    };
    const auto height = [&] { return sheet->property("height").toDouble(); };
    const auto top = [&] { return sheet->property("y").toDouble(); };

    // Its content's height: two lines, a button and 200 pixels, under the handle's strip.
    ASSERT_TRUE(openFully(sheet));
    const double content = height();
    EXPECT_GT(content, 300);
    EXPECT_LT(content, 420);
    ASSERT_TRUE(pull(200));
    ASSERT_TRUE(waitFor([&] { return closed(sheet); }));

    // A share taller than the content: the sheet stays as tall as its content, and does not grow.
    sheet->setProperty("openRatio", 0.9);
    sheet->setProperty("maxHeightRatio", 0.95);
    ASSERT_TRUE(openFully(sheet));
    EXPECT_DOUBLE_EQ(height(), content);
    ASSERT_TRUE(pull(-60));
    EXPECT_DOUBLE_EQ(height(), content);
    ASSERT_TRUE(pull(200));
    ASSERT_TRUE(waitFor([&] { return closed(sheet); }));

    // A share shorter than the content: it opens at the share, its top where its height says.
    sheet->setProperty("openRatio", 0.5);
    sheet->setProperty("maxHeightRatio", 0.8);
    ASSERT_TRUE(openFully(sheet));
    EXPECT_DOUBLE_EQ(height(), 260);
    EXPECT_DOUBLE_EQ(top(), windowHeight - height());

    // A pull up grows it by as much; a further one stops at the content's height.
    ASSERT_TRUE(pull(-60));
    EXPECT_NEAR(height(), 260 + 60, 1);
    EXPECT_NEAR(top(), windowHeight - height(), 0.5);
    ASSERT_TRUE(pull(-400));
    EXPECT_DOUBLE_EQ(height(), content);
    EXPECT_TRUE(opened(sheet));

    // A pull down first gives the growth back; the sheet stays open.
    ASSERT_TRUE(pull(40));
    EXPECT_NEAR(height(), content - 40, 1);
    EXPECT_TRUE(opened(sheet));

    // A pull down further than the growth and the closing distance closes it; opened again it is
    // back at half.
    ASSERT_TRUE(pull(200));
    EXPECT_TRUE(waitFor([&] { return closed(sheet); }));
    ASSERT_TRUE(openFully(sheet));
    EXPECT_DOUBLE_EQ(height(), 260);

    // The largest share caps a long content: the sheet grows to it and no further.
    sheet->setProperty("maxHeightRatio", 0.55);
    ASSERT_TRUE(pull(-400));
    EXPECT_DOUBLE_EQ(height(), 286);
    EXPECT_TRUE(popupWarnings.isEmpty()) << popupWarnings.join('\n').toStdString();
}

// Between a dialog's title and its buttons: its text with 16 pixels above and below, or, for a
// bare question, 24 pixels and no empty band.
TEST_F(KitPopups, DialogButtonsFollowTheTitleOrTheText) {
    auto render = show();
    ASSERT_TRUE(render);
    const auto gaps = [&](const char* name) {
        QObject* dialog = popup(*render, name);
        QMetaObject::invokeMethod(dialog, "open");
        EXPECT_TRUE(waitFor([&] { return opened(dialog); }));
        QQuickItem* surface = itemOf(dialog, "background");
        const auto top = [&](QQuickItem* item) { return item->mapToItem(surface, QPointF(0, 0)).y(); };
        QQuickItem* title = itemOf(dialog, "header");
        QQuickItem* text = findItem(itemOf(dialog, "contentItem"), "dialogText");
        QQuickItem* actions = findItem(itemOf(dialog, "footer"), "dialogActions");
        const double titleEnd = top(title) + title->height();
        std::vector<double> result;
        if (text->isVisible())
            result = {top(text) - titleEnd, top(actions) - (top(text) + text->height())};
        else
            result = {top(actions) - titleEnd};
        result.push_back(surface->height() - (top(actions) + actions->height()));
        QMetaObject::invokeMethod(dialog, "close");
        EXPECT_TRUE(waitFor([&] { return closed(dialog); }));
        return result;
    };
    EXPECT_EQ(gaps("kitDialog"), (std::vector<double>{16, 16, 16}));
    EXPECT_EQ(gaps("question"), (std::vector<double>{24, 16}));
    EXPECT_TRUE(popupWarnings.isEmpty()) << popupWarnings.join('\n').toStdString();
}

TEST_F(KitPopups, TextAreaWrapsAndTabLeavesIt) {
    auto render = show();
    ASSERT_TRUE(render);
    QQuickWindow* window = render->window();
    QQuickItem* area = findItem(render->root(), "area");
    ASSERT_NE(area, nullptr);
    auto* background = qvariant_cast<QQuickItem*>(area->property("background"));
    EXPECT_EQ(background->property("radius").toInt(), 12);
    EXPECT_TRUE(findItem(area, "fieldHelper")->isVisible());
    const double empty = area->height();

    area->forceActiveFocus(Qt::TabFocusReason);
    for (char c : std::string("one two three four five six seven eight nine ten eleven twelve"))
        QTest::keyClick(window, c);
    QTest::keyClick(window, Qt::Key_Return);
    for (char c : std::string("more")) QTest::keyClick(window, c);
    EXPECT_TRUE(area->property("text").toString().contains('\n'));
    EXPECT_GE(area->height(), empty);
    EXPECT_EQ(background->property("border").value<QObject*>()->property("color").value<QColor>(),
              KitServices::current().theme().primary());

    // Tab goes on to the next control instead of typing a tab.
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_FALSE(area->property("text").toString().contains('\t'));
    EXPECT_TRUE(findItem(render->root(), "afterArea")->hasActiveFocus());

    area->setProperty("errorText", "Слишком длинно");
    EXPECT_TRUE(findItem(area, "fieldError")->isVisible());
    EXPECT_TRUE(popupWarnings.isEmpty()) << popupWarnings.join('\n').toStdString();
}

// A growing field is one line tall while empty, a line taller for each line of its text up to
// four, then keeps its size while the text scrolls inside it with the cursor; Tab leaves it.
TEST_F(KitPopups, GrowingFieldTakesOneToFourLinesThenScrolls) {
    auto render = show();
    ASSERT_TRUE(render);
    QQuickWindow* window = render->window();
    QQuickItem* field = findItem(render->root(), "growing");
    ASSERT_NE(field, nullptr);
    QQuickItem* editor = findItem(field, "fieldEditor");
    QQuickItem* flick = findItem(field, "fieldFlick");
    ASSERT_TRUE(editor && flick);
    EXPECT_TRUE(findItem(field, "fieldPlaceholder")->isVisible());
    EXPECT_TRUE(findItem(field, "fieldTrailing")->isVisible());

    // The field's height at each count of the editor's lines, typing one long word.
    std::map<int, double> heights;
    heights[editor->property("lineCount").toInt()] = field->height();
    field->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(editor->hasActiveFocus());
    for (int typed = 0; typed < 400 && editor->property("lineCount").toInt() < 7; ++typed) {
        QTest::keyClick(window, 'w');
        heights.emplace(editor->property("lineCount").toInt(), field->height());
    }
    ASSERT_GE(heights.size(), 7u) << "the text did not wrap to seven lines";
    const double line = heights[2] - heights[1];
    EXPECT_GT(line, 14);
    EXPECT_NEAR(heights[3], heights[1] + 2 * line, 1);
    EXPECT_NEAR(heights[4], heights[1] + 3 * line, 1);
    EXPECT_EQ(heights[5], heights[4]);
    EXPECT_EQ(heights[7], heights[4]);
    // Every line is drawn: the editor is as tall as its text.
    EXPECT_GE(editor->height(), editor->property("contentHeight").toDouble());

    // The cursor at the end is in sight: the text has scrolled; at the start it scrolls back.
    const auto cursorShown = [&] {
        const QRectF cursor = editor->property("cursorRectangle").toRectF();
        const double top = flick->property("contentY").toDouble();
        return cursor.top() >= top - 0.5 && cursor.bottom() <= top + flick->height() + 0.5;
    };
    EXPECT_TRUE(waitFor([&] { return flick->property("contentY").toDouble() > line && cursorShown(); }));
    QTest::keyClick(window, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return flick->property("contentY").toDouble() == 0 && cursorShown(); }));

    // Tab goes on to the field's button and then the next control instead of typing a tab.
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_FALSE(editor->property("text").toString().contains('\t'));
    EXPECT_TRUE(findItem(field, "fieldTrailing")->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_TRUE(findItem(render->root(), "afterGrowing")->hasActiveFocus());
    EXPECT_TRUE(popupWarnings.isEmpty()) << popupWarnings.join('\n').toStdString();
}

TEST_F(KitPopups, IconButtonShowsTheKitToolTip) {
    auto render = show();
    ASSERT_TRUE(render);
    QQuickItem* button = findItem(render->root(), "menuButton");
    ASSERT_NE(button, nullptr);
    // Made only once the pointer is over the button.
    EXPECT_EQ(button->findChild<QObject*>("iconButtonTip"), nullptr);
    QTest::mouseMove(render->window(), centre(button));
    QPointer<QObject> tip;
    ASSERT_TRUE(waitFor([&] {
        tip = button->findChild<QObject*>("iconButtonTip");
        return tip && tip->property("opened").toBool();
    }));
    EXPECT_EQ(tip->property("text").toString(), "Ещё");
    QQuickItem* plate = itemOf(tip, "background");
    const Theme& theme = KitServices::current().theme();
    EXPECT_EQ(plate->property("color").value<QColor>(), theme.inverseSurface());
    EXPECT_EQ(plate->opacity(), 1.0);  // opaque: what is under it does not show through
    EXPECT_GE(kit::contrastRatio(theme.inverseOnSurface(), theme.inverseSurface()), kit::textContrast);
    QTest::mouseMove(render->window(), QPoint(600, 500));
    EXPECT_TRUE(waitFor([&] { return tip.isNull() || !tip->property("visible").toBool(); }));
    EXPECT_TRUE(popupWarnings.isEmpty()) << popupWarnings.join('\n').toStdString();
}
