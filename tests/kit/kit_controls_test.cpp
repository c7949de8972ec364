// The kit's themed controls drawn on their own: they load without warnings in every theme,
// show their error line, and answer the keyboard as users expect.
#include "kit/kit.h"
#include "kit/kit_services.h"
#include "kit/theme.h"
#include "settings/appearance.h"
#include "support/qml_render.h"
#include "support/quick_items.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QFontMetricsF>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

using screens::findItem;

QStringList controlWarnings;
void collectControlWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) controlWarnings.append(message);
}

const char* const kControls = R"(
import QtQuick
import TarvoltMesh.Kit

Rectangle {
    color: Theme.background
    property int activatedIndex: -1
    property int segmentIndex: -1
    property int clicks: 0
    property int trailingClicks: 0
    property int toggles: 0

    Column {
        x: 16
        y: 16
        spacing: 12
        Row {
            spacing: 8
            FilledButton { objectName: "filled"; text: "Подключить"; icon.name: Icons.link; onClicked: clicks++ }
            TonalButton { objectName: "tonal"; text: "Трассировка" }
            OutlinedButton { objectName: "outlined"; text: "Отмена" }
            TextButton { objectName: "textButton"; text: "Подробнее" }
            FilledButton { objectName: "disabledButton"; text: "Отправить"; enabled: false }
            IconButton { objectName: "iconButton"; icon.name: Icons.search; hint: "Поиск"; onClicked: clicks++ }
        }
        KitSwitch { objectName: "kitSwitch"; width: 320; text: "Уведомления"; onToggled: toggles++ }
        KitTextField {
            objectName: "field"
            width: 320
            label: "Имя"
            placeholderText: "Как вас зовут"
            helperText: "До 39 символов"
            trailingIconName: Icons.close
            trailingIconLabel: "Очистить"
            onTrailingClicked: trailingClicks++
        }
        KitComboBox {
            objectName: "combo"
            width: 320
            label: "Регион"
            model: [{ "name": "Россия", "code": "RU" }, { "name": "Европа", "code": "EU_868" }]
            textRole: "name"
            valueRole: "code"
            onActivated: index => activatedIndex = index
        }
        SearchField { objectName: "search"; width: 320; placeholderText: "Имя или !id" }
        SegmentedButton {
            objectName: "segments"
            width: 360
            model: ["Сутки", "Неделя", "Месяц"]
            currentIndex: 0
            onActivated: index => segmentIndex = index
        }
    }
}
)";

class KitControls : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "rendered checks need an X display: is Xvfb installed? (the GUI test main starts one)";
        if (QQuickStyle::name() != "Material") QQuickStyle::setStyle("Material");
        controlWarnings.clear();
        _previous = qInstallMessageHandler(collectControlWarnings);
    }
    void TearDown() override {
        if (_previous) qInstallMessageHandler(_previous);
        KitServices::current().theme().setChoice(AppTheme::system);
    }

    std::unique_ptr<QmlRender> show() {
        auto render =
            std::make_unique<QmlRender>(QSize(760, 420), [](QQmlEngine& engine) { registerKitQmlModule(engine); });
        if (!render->loadText(kControls)) {
            ADD_FAILURE() << render->errors().toStdString();
            return nullptr;
        }
        render->window()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(render->window(), 60000));
        return render;
    }

    static void click(QQuickItem* item) {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint(), 1000);
    }

    QtMessageHandler _previous = nullptr;
};

}  // namespace

TEST_F(KitControls, LoadInEveryThemeWithoutWarnings) {
    Theme& theme = KitServices::current().theme();
    for (AppTheme choice : {AppTheme::light, AppTheme::dark, AppTheme::black}) {
        theme.setChoice(choice);
        auto render = show();
        ASSERT_TRUE(render);
        QQuickItem* root = render->root();
        for (const char* name : {"filled", "tonal", "outlined", "textButton", "iconButton", "kitSwitch", "field",
                                 "combo", "search", "segments"})
            ASSERT_NE(findItem(root, name), nullptr) << name;

        // A filled button's label is drawn in the on-primary colour; a disabled one is muted.
        QQuickItem* filled = findItem(root, "filled");
        EXPECT_EQ(findItem(filled, "buttonLabel")->property("color").value<QColor>(), theme.onPrimary());
        EXPECT_EQ(filled->property("text").toString(), "Подключить");  // the case is kept
        EXPECT_NE(findItem(findItem(root, "disabledButton"), "buttonLabel")->property("color").value<QColor>(),
                  theme.onPrimary());
        // Pill corners.
        QQuickItem* background = qvariant_cast<QQuickItem*>(filled->property("background"));
        ASSERT_NE(background, nullptr);
        EXPECT_DOUBLE_EQ(background->property("radius").toDouble(), background->height() / 2);

        const QString picture = QString("kit_controls_%1.png").arg(appThemeName(choice));
        EXPECT_FALSE(render->saveTo(QDir(QmlRender::screenshotDir()).filePath(picture)).isEmpty());
    }
    EXPECT_TRUE(controlWarnings.isEmpty()) << controlWarnings.join('\n').toStdString();
}

TEST_F(KitControls, FieldShowsHelperOrErrorLine) {
    auto render = show();
    ASSERT_TRUE(render);
    QQuickItem* field = findItem(render->root(), "field");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(findItem(field, "fieldHelper")->isVisible());
    EXPECT_EQ(findItem(field, "fieldHelper")->property("text").toString(), "До 39 символов");
    EXPECT_TRUE(findItem(field, "fieldPlaceholder")->isVisible());
    auto* background = qvariant_cast<QQuickItem*>(field->property("background"));
    EXPECT_EQ(background->property("radius").toInt(), 12);

    const double heightWithHelper = field->height();
    field->setProperty("errorText", "Слишком длинное имя");
    QQuickItem* error = findItem(field, "fieldError");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->property("text").toString(), "Слишком длинное имя");
    const QColor red = KitServices::current().theme().error();
    EXPECT_EQ(background->property("border").value<QObject*>()->property("color").value<QColor>(), red);
    EXPECT_EQ(field->height(), heightWithHelper);  // the line replaces the help, nothing jumps

    // Without help and error the line is gone.
    field->setProperty("errorText", "");
    field->setProperty("helperText", "");
    EXPECT_FALSE(findItem(field, "fieldHelper")->isVisible());

    // Typing hides the placeholder and reports the edit; the trailing action is a button.
    QSignalSpy edited(field, SIGNAL(textEdited()));
    field->forceActiveFocus();
    for (char c : std::string("Olga")) QTest::keyClick(render->window(), c);
    EXPECT_EQ(field->property("text").toString(), "Olga");
    EXPECT_EQ(edited.count(), 4);
    EXPECT_FALSE(findItem(field, "fieldPlaceholder")->isVisible());
    click(findItem(field, "fieldTrailing"));
    EXPECT_EQ(render->root()->property("trailingClicks").toInt(), 1);
    EXPECT_TRUE(controlWarnings.isEmpty()) << controlWarnings.join('\n').toStdString();
}

TEST_F(KitControls, KeyboardDrivesEveryControl) {
    auto render = show();
    ASSERT_TRUE(render);
    QQuickItem* root = render->root();
    QQuickWindow* window = render->window();

    // Buttons: Space and Enter click.
    QQuickItem* filled = findItem(root, "filled");
    filled->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Space);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(root->property("clicks").toInt(), 2);
    QQuickItem* iconButton = findItem(root, "iconButton");
    iconButton->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_EQ(root->property("clicks").toInt(), 3);

    // The switch: Space toggles and reports it.
    QQuickItem* toggle = findItem(root, "kitSwitch");
    toggle->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_TRUE(toggle->property("checked").toBool());
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(toggle->property("checked").toBool());
    EXPECT_EQ(root->property("toggles").toInt(), 2);
    click(toggle);
    EXPECT_TRUE(toggle->property("checked").toBool());

    // The drop-down: the arrow keys choose and report the index and value.
    QQuickItem* combo = findItem(root, "combo");
    combo->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_EQ(root->property("activatedIndex").toInt(), 1);
    EXPECT_EQ(combo->property("currentValue").toString(), "EU_868");
    EXPECT_EQ(findItem(combo, "comboText")->property("text").toString(), "Европа");

    // The segmented button: the arrows move the choice, a click chooses.
    QQuickItem* segments = findItem(root, "segments");
    findItem(segments, "segment0")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_EQ(root->property("segmentIndex").toInt(), 1);
    EXPECT_EQ(segments->property("currentIndex").toInt(), 1);
    click(findItem(segments, "segment2"));
    EXPECT_EQ(root->property("segmentIndex").toInt(), 2);
    EXPECT_EQ(segments->property("currentIndex").toInt(), 2);
    EXPECT_TRUE(controlWarnings.isEmpty()) << controlWarnings.join('\n').toStdString();
}

const char* const kProgress = R"(
import QtQuick
import TarvoltMesh.Kit

Rectangle {
    color: Theme.surfaceContainerLow
    Column {
        x: 20
        y: 20
        spacing: 24
        KitProgressBar { objectName: "determinate"; width: 200; from: 0; to: 50; value: 10; label: "Экспорт" }
        KitProgressBar { objectName: "running"; width: 200; indeterminate: true; label: "Загрузка" }
    }
}
)";

TEST_F(KitControls, ProgressBarFillsOrRunsInThemeColours) {
    Theme& theme = KitServices::current().theme();
    for (AppTheme choice : {AppTheme::light, AppTheme::dark, AppTheme::black}) {
        theme.setChoice(choice);
        QmlRender render(QSize(240, 100), [](QQmlEngine& engine) { registerKitQmlModule(engine); });
        ASSERT_TRUE(render.loadText(kProgress)) << render.errors().toStdString();
        render.window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(render.window(), 60000));
        QQuickItem* bar = findItem(render.root(), "determinate");
        QQuickItem* running = findItem(render.root(), "running");
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(running, nullptr);

        // The track and the indicator come from the theme, with rounded ends.
        QQuickItem* track = findItem(bar, "progressTrack");
        QQuickItem* indicator = findItem(bar, "progressIndicator");
        ASSERT_NE(track, nullptr);
        ASSERT_NE(indicator, nullptr);
        EXPECT_EQ(track->property("color").value<QColor>(), theme.secondaryContainer());
        EXPECT_EQ(indicator->property("color").value<QColor>(), theme.primary());
        EXPECT_DOUBLE_EQ(track->property("radius").toDouble(), track->height() / 2);
        EXPECT_DOUBLE_EQ(indicator->property("radius").toDouble(), indicator->height() / 2);

        // Determinate: the indicator covers the part done (10 of 50) and follows the value.
        EXPECT_NEAR(indicator->width(), 40, 0.5);
        bar->setProperty("value", 50);
        EXPECT_NEAR(indicator->width(), 200, 0.5);
        bar->setProperty("value", 0);
        EXPECT_FALSE(indicator->isVisible() && indicator->width() > 0) << "nothing done, nothing shown";
        EXPECT_FALSE(findItem(bar, "progressSegment")->isVisible());

        // Indeterminate: a segment runs along the track and stays inside it.
        QQuickItem* segment = findItem(running, "progressSegment");
        ASSERT_NE(segment, nullptr);
        EXPECT_FALSE(findItem(running, "progressIndicator")->isVisible());
        QList<double> starts;
        for (int i = 0; i < 20 && starts.size() < 2; ++i) {
            QTest::qWait(60);
            if (!segment->isVisible()) continue;
            EXPECT_GE(segment->x(), 0);
            EXPECT_LE(segment->x() + segment->width(), running->width() + 0.5);
            if (starts.isEmpty() || starts.last() != segment->x()) starts.append(segment->x());
        }
        EXPECT_EQ(starts.size(), 2) << "the segment does not move";
        // Hidden, it stops.
        running->setVisible(false);
        const double phase = segment->property("phase").toDouble();
        QTest::qWait(100);
        EXPECT_EQ(segment->property("phase").toDouble(), phase);
    }
    EXPECT_TRUE(controlWarnings.isEmpty()) << controlWarnings.join('\n').toStdString();
}

// A screen reader hears a progress bar with what runs and how far it is.
TEST_F(KitControls, ProgressBarSpeaksItsNameAndValue) {
    QmlRender render(QSize(240, 100), [](QQmlEngine& engine) { registerKitQmlModule(engine); });
    ASSERT_TRUE(render.loadText(kProgress)) << render.errors().toStdString();
    render.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(render.window(), 60000));
    QQuickItem* bar = findItem(render.root(), "determinate");
    ASSERT_NE(bar, nullptr);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::ProgressBar);
    EXPECT_EQ(face->text(QAccessible::Name), "Экспорт");
    // Qt Quick gives a progress bar no value to read: the part done is its description.
    EXPECT_EQ(face->text(QAccessible::Description), "20 %");
    bar->setProperty("value", 50);
    EXPECT_EQ(face->text(QAccessible::Description), "100 %");
    QAccessibleInterface* running = QAccessible::queryAccessibleInterface(findItem(render.root(), "running"));
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->role(), QAccessible::ProgressBar);
    EXPECT_EQ(running->text(QAccessible::Name), "Загрузка");
    EXPECT_EQ(running->text(QAccessible::Description), "");
}

TEST(KitText, LongTitlesEndAfterAWholeWord) {
    QFont font;
    font.setPixelSize(22);
    const QFontMetricsF metrics(font);
    const QString title = "Журнал трассировки маршрута";
    const QString ellipsis(QChar(0x2026));
    // Room for all but the end of the last word: the last word goes as a whole.
    const double width = metrics.horizontalAdvance("Журнал трассировки м" + ellipsis);
    EXPECT_EQ(kit::elideWords(title, font, width), "Журнал трассировки" + ellipsis);
    // Room for less than two words: one.
    EXPECT_EQ(kit::elideWords(title, font, metrics.horizontalAdvance("Журнал тра")), "Журнал" + ellipsis);
    // A text that fits stays whole; a first word too wide is cut inside as the last resort.
    EXPECT_EQ(kit::elideWords(title, font, metrics.horizontalAdvance(title) + 1), title);
    const QString cut = kit::elideWords(title, font, metrics.horizontalAdvance("Журн"));
    EXPECT_TRUE(cut.endsWith(ellipsis)) << cut.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(cut), metrics.horizontalAdvance("Журн"));
    // No dangling punctuation before the ellipsis.
    EXPECT_EQ(kit::elideWords("Узел, маршрут", font, metrics.horizontalAdvance("Узел, мар")), "Узел" + ellipsis);
}
