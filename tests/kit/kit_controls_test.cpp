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

#include <cmath>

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
    // Pressed as a screen reader presses it, it does the same.
    QAccessibleInterface* trailing = QAccessible::queryAccessibleInterface(findItem(field, "fieldTrailing"));
    ASSERT_NE(trailing, nullptr);
    ASSERT_NE(trailing->actionInterface(), nullptr);
    trailing->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(render->root()->property("trailingClicks").toInt(), 2);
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
        for (QDeadlineTimer guard(std::chrono::seconds{60}); starts.size() < 2 && !guard.hasExpired();) {
            ASSERT_TRUE(screens::waitForFrames(*render.window(), 1));
            if (!segment->isVisible()) continue;
            EXPECT_GE(segment->x(), 0);
            EXPECT_LE(segment->x() + segment->width(), running->width() + 0.5);
            if (starts.isEmpty() || starts.last() != segment->x()) starts.append(segment->x());
        }
        EXPECT_EQ(starts.size(), 2) << "the segment does not move";
        // Hidden, it stops.
        running->setVisible(false);
        const double phase = segment->property("phase").toDouble();
        // The frames drawn since would each have moved a running segment on.
        ASSERT_TRUE(screens::waitForFrames(*render.window(), 3));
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

const char* const kRows = R"(
import QtQuick
import TarvoltMesh.Kit

Rectangle {
    color: Theme.surfaceContainerLow
    Column {
        width: 400
        MeshTile {
            objectName: "disabledRow"
            enabled: false
            title: "Проверить обновления"
            subtitle: "Подключитесь к интернету"
            tapAction: () => {}
            leading: Component { Icon { objectName: "rowIcon"; glyph: Icons.search; color: Theme.onSurfaceVariant } }
        }
        MeshTile { objectName: "enabledRow"; title: "Журнал"; subtitle: "События связи"; tapAction: () => {} }
        MeshTile {
            objectName: "switchTile"
            title: "Фиксированная позиция"
            trailing: Component { KitSwitch { objectName: "tileSwitch" } }
        }
        KitSwitch { objectName: "bareSwitch"; width: 400 }
        KitSwitch { objectName: "rowSwitch"; width: 400; sideMargin: 16; text: "Игнорировать" }
        KitTextField { objectName: "unitField"; width: 160; text: "900"; suffix: "секунд"; horizontalAlignment: TextInput.AlignRight }
        KitTextField { objectName: "hintField"; width: 320; placeholderText: "Как вас зовут" }
        KitTextField { objectName: "typedField"; width: 320; text: "Ольга" }
    }
}
)";

// What a row and a field look like, in every theme: a disabled row greys its title and its
// subtitle (the kit's one disabled look, still readable) and its icon; a switch's track ends at the
// switch's edge (or its side margin), in a tile where the tile's fields end; a unit stands inside
// its field's box; a placeholder plainly differs from entered text and still reads.
TEST_F(KitControls, RowsAndFieldsLookAsTheirStateSays) {
    Theme& theme = KitServices::current().theme();
    for (AppTheme choice : {AppTheme::light, AppTheme::dark, AppTheme::black}) {
        theme.setChoice(choice);
        const std::string name = appThemeName(choice).toStdString();
        QmlRender render(QSize(420, 600), [](QQmlEngine& engine) { registerKitQmlModule(engine); });
        ASSERT_TRUE(render.loadText(kRows)) << render.errors().toStdString();
        render.window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(render.window(), 60000));
        QQuickItem* root = render.root();
        const QColor card = theme.surfaceContainerLow();
        const QColor disabled = theme.disabledContent();
        const auto colourOf = [](QQuickItem* item) { return item->property("color").value<QColor>(); };
        const auto shownOpacity = [](QQuickItem* item) {
            qreal opacity = 1;
            for (; item; item = item->parentItem()) opacity *= item->opacity();
            return opacity;
        };

        QQuickItem* off = findItem(root, "disabledRow");
        QQuickItem* on = findItem(root, "enabledRow");
        ASSERT_TRUE(off && on);
        EXPECT_EQ(colourOf(findItem(on, "tileTitle")), theme.onSurface()) << name;
        EXPECT_EQ(colourOf(findItem(on, "tileSubtitle")), theme.onSurfaceVariant()) << name;
        EXPECT_EQ(colourOf(findItem(off, "tileTitle")), disabled) << name << ": a disabled row's title is not greyed";
        EXPECT_GE(kit::contrastRatio(disabled, card), kit::largeContrast)
            << name << ": a disabled title cannot be read";
        EXPECT_LE(shownOpacity(findItem(off, "rowIcon")), 0.4) << name << ": a disabled row's icon is not greyed";
        QQuickItem* subtitle = findItem(off, "tileSubtitle");
        EXPECT_EQ(colourOf(subtitle), disabled) << name << ": a disabled row's subtitle is not greyed";
        EXPECT_GE(shownOpacity(subtitle), 0.99) << name << ": a disabled row's subtitle is dimmed further";

        // The switch's track: at the edge, at the side margin, at the tile's field edge (16).
        const auto trackRight = [&](const char* which) {
            QQuickItem* control = findItem(root, which);
            QQuickItem* track = findItem(control, "switchTrack");
            return track->mapToItem(root, QPointF(track->width(), 0)).x();
        };
        EXPECT_DOUBLE_EQ(trackRight("bareSwitch"), 400) << name;
        EXPECT_DOUBLE_EQ(trackRight("rowSwitch"), 400 - 16) << name;
        EXPECT_DOUBLE_EQ(trackRight("tileSwitch"), 400 - 16) << name;

        // The unit inside the box, after the text.
        QQuickItem* unitField = findItem(root, "unitField");
        QQuickItem* unit = findItem(unitField, "fieldSuffix");
        ASSERT_NE(unit, nullptr);
        EXPECT_TRUE(unit->isVisible());
        EXPECT_LE(unit->x() + unit->width(), unitField->width() - 12) << name;
        EXPECT_GE(unit->x(), unitField->width() - unitField->property("rightPadding").toDouble()) << name;

        // The placeholder: another colour than typed text, readable on the card.
        const QColor hint = colourOf(findItem(findItem(root, "hintField"), "fieldPlaceholder"));
        const QColor typed = findItem(root, "typedField")->property("color").value<QColor>();
        EXPECT_GE(kit::contrastRatio(hint, typed), 2.0) << name << ": the placeholder looks like entered text";
        EXPECT_GE(kit::contrastRatio(hint, card), kit::largeContrast) << name;
    }
    EXPECT_TRUE(controlWarnings.isEmpty()) << controlWarnings.join('\n').toStdString();
}

// A segmented button of any width: the segments fill it, each on whole pixels, with a divider in
// the outline colour between two of them, beside a chosen segment too. Where equal segments would
// cut a label, each takes what its label needs.
TEST_F(KitControls, SegmentsSitOnWholePixelsWithDividers) {
    auto render = show();
    ASSERT_TRUE(render);
    QQuickItem* segments = findItem(render->root(), "segments");
    ASSERT_NE(segments, nullptr);
    const QColor outline = KitServices::current().theme().outline();
    for (double width : {361.0, 359.5, 300.0}) {
        segments->setWidth(width);
        ASSERT_TRUE(screens::waitForFrames(*render->window()));
        double total = 0;
        for (int index = 0; index < 3; ++index) {
            QQuickItem* segment = findItem(segments, QString("segment%1").arg(index));
            ASSERT_NE(segment, nullptr);
            const double x = segment->mapToItem(segments, QPointF(0, 0)).x();
            EXPECT_EQ(x, std::floor(x)) << width << ": segment " << index << " starts between pixels";
            total += segment->width();
            QQuickItem* divider = findItem(segment, "segmentDivider");
            ASSERT_NE(divider, nullptr);
            EXPECT_EQ(divider->isVisible(), index > 0);
            if (index > 0) {
                EXPECT_EQ(divider->property("color").value<QColor>(), outline);
            }
            const QString label = segment->property("text").toString();
            for (QQuickItem* item : segment->findChildren<QQuickItem*>()) {
                if (item->property("text").toString() == label) {
                    EXPECT_FALSE(item->property("truncated").toBool()) << width << ": " << label.toStdString();
                }
            }
        }
        EXPECT_DOUBLE_EQ(total, width);
    }
    // Narrower than the labels need: equal segments again, the labels cut.
    segments->setWidth(120);
    ASSERT_TRUE(screens::waitForFrames(*render->window()));
    EXPECT_EQ(findItem(segments, "segment0")->width(), 40);
    EXPECT_TRUE(controlWarnings.isEmpty()) << controlWarnings.join('\n').toStdString();
}

// The chosen segment carries a check before its label unless the button is told to leave it out;
// without it the labels need that much less room.
TEST_F(KitControls, SegmentCheckMarkCanBeLeftOut) {
    auto render = show();
    ASSERT_TRUE(render);
    QQuickItem* segments = findItem(render->root(), "segments");
    ASSERT_NE(segments, nullptr);
    auto checkShown = [&](int index) {
        QQuickItem* check = findItem(findItem(segments, QString("segment%1").arg(index)), "segmentCheck");
        return check != nullptr && check->isVisible();
    };
    EXPECT_TRUE(checkShown(0));
    EXPECT_FALSE(checkShown(1));
    const double withCheck = segments->property("neededWidth").toDouble();

    segments->setProperty("showSelectedIcon", false);
    EXPECT_FALSE(checkShown(0));
    EXPECT_DOUBLE_EQ(segments->property("neededWidth").toDouble(), withCheck - 26);
    click(findItem(segments, "segment1"));
    EXPECT_EQ(segments->property("currentIndex").toInt(), 1);
    EXPECT_FALSE(checkShown(1));
    EXPECT_TRUE(controlWarnings.isEmpty()) << controlWarnings.join('\n').toStdString();
}

// Wrapped text keeps a hyphenated word whole: at a width where "mesh-" would end the first line,
// the whole "mesh-сети" goes to the second. The text's binding stays: a new value is kept whole
// too. A text in another format is left as it is.
TEST_F(KitControls, WrappedTextKeepsHyphenatedWordsWhole) {
    QmlRender render(QSize(600, 300), [](QQmlEngine& engine) { registerKitQmlModule(engine); });
    ASSERT_TRUE(render.loadText(R"(
import QtQuick
import TarvoltMesh.Kit

Column {
    property string source: "Имя датчика для сообщений mesh-сети"
    property real room: 100
    KitText { objectName: "wrapped"; width: parent.room; text: parent.source; font.pixelSize: 16 }
    KitText { objectName: "styled"; width: 600; textFormat: Text.StyledText; text: "<b>Wi-Fi</b>" }
}
)")) << render.errors().toStdString();
    QQuickItem* root = render.root();
    QQuickItem* wrapped = findItem(root, "wrapped");
    ASSERT_NE(wrapped, nullptr);
    const QFontMetricsF metrics(wrapped->property("font").value<QFont>());
    // Room for the first line up to the hyphen, not for the word after it.
    const double room = std::ceil(metrics.horizontalAdvance("Имя датчика для сообщений mesh-")) + 2;
    root->setProperty("room", room);
    QCoreApplication::processEvents();
    EXPECT_EQ(wrapped->property("lineCount").toInt(), 2);
    // The first line ends before "mesh": the widest line is the shorter of the two words' lines.
    EXPECT_LT(wrapped->property("contentWidth").toDouble(),
              metrics.horizontalAdvance("Имя датчика для сообщений mesh") - 4)
        << "the line ends inside mesh-сети";
    EXPECT_EQ(wrapped->property("text").toString(), QString::fromUtf8("Имя датчика для сообщений mesh\u2011сети"));

    root->setProperty("source", QStringLiteral("Нет Wi-Fi"));
    EXPECT_EQ(wrapped->property("text").toString(), QString::fromUtf8("Нет Wi\u2011Fi")) << "the binding was lost";
    EXPECT_EQ(findItem(root, "styled")->property("text").toString(), "<b>Wi-Fi</b>");
    EXPECT_TRUE(controlWarnings.isEmpty()) << controlWarnings.join('\n').toStdString();
}

// The column of a scrolling page stands on a whole pixel whatever the page's width, so that its
// cards' edges and letters are drawn sharp: centred in an odd width it would stand half a pixel
// off. Narrow pages keep their 16-pixel margins.
TEST_F(KitControls, PageColumnStandsOnAWholePixel) {
    QmlRender render(QSize(1300, 300), [](QQmlEngine& engine) { registerKitQmlModule(engine); });
    ASSERT_TRUE(render.loadText(R"(
import QtQuick
import TarvoltMesh.Kit

Flickable {
    id: flick
    height: 300
    PageColumn {
        objectName: "column"
        flick: flick
        Rectangle { width: 10; height: 10 }
    }
}
)")) << render.errors().toStdString();
    QQuickItem* column = findItem(render.root(), "column");
    ASSERT_NE(column, nullptr);
    struct Case {
        double pageWidth;
        double x;
        double width;
    };
    for (const Case& c : {Case{1199, 239, 720}, Case{1200, 240, 720}, Case{753, 16, 720}, Case{751, 16, 719},
                          Case{400, 16, 368}, Case{401.5, 16, 369.5}}) {
        render.root()->setWidth(c.pageWidth);
        EXPECT_EQ(column->x(), c.x) << "a page " << c.pageWidth << " pixels wide";
        EXPECT_EQ(column->width(), c.width) << "a page " << c.pageWidth << " pixels wide";
    }
    EXPECT_TRUE(controlWarnings.isEmpty()) << controlWarnings.join('\n').toStdString();
}
