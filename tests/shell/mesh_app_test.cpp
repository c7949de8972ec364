#include "shell/app_main.h"
#include "app/provider_container.h"
#include "store/app_database.h"
#include "support/qml_render.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>

namespace {

QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

}  // namespace

TEST(MeshApp, StartsInsideAHostWindowWithOneProviderContainer) {
    // The start-up opens databases and the journal file: all of it in a folder of the test.
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(".local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    AppDatabase::setDocumentsFolder(home.filePath("Documents"));

    QQmlEngine engine;
    QQuickWindow window;
    window.resize(1280, 720);
    ASSERT_TRUE(appMain(engine, window, {}));
    ProviderContainer* first = appProviders();
    ASSERT_NE(first, nullptr);

    ASSERT_EQ(window.contentItem()->childItems().size(), 1);
    QQuickItem* root = window.contentItem()->childItems().first();
    EXPECT_EQ(root->objectName(), "meshApp");
    EXPECT_EQ(root->width(), 1280);
    window.resize(900, 600);
    EXPECT_EQ(root->width(), 900);

    // A second start in the same process keeps the one container.
    QQmlEngine engine2;
    QQuickWindow window2;
    ASSERT_TRUE(appMain(engine2, window2, {}));
    EXPECT_EQ(appProviders(), first);

    // Start-up prepared the node databases: a fresh installation lists node database 0.
    EXPECT_TRUE(QFileInfo::exists(home.filePath("Documents/durazodaze.sqlite")));
    EXPECT_EQ(first->activeNodeDbProvider(), 0u);
}

TEST(MeshApp, RendersRussianTextWithRealGlyphs) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "rendered checks need an X display: run the tests under xvfb-run";
    QQuickStyle::setStyle("Material");
    QmlRender render(QSize(1280, 720), [](QQmlEngine& engine) { registerAppQmlModules(engine); });
    ASSERT_TRUE(render.load(QUrl("qrc:/TarvoltMesh/MeshApp.qml"))) << render.errors().toStdString();

    QQuickItem* label = findItem(render.root(), "connectionState");
    ASSERT_NE(label, nullptr);
    const QString text = label->property("text").toString();
    EXPECT_EQ(text, "Нет подключения к ноде");
    const QFontMetrics metrics(label->property("font").value<QFont>());
    for (const QChar c : text)
        EXPECT_TRUE(metrics.inFont(c)) << "no glyph for U+" << std::hex << int(c.unicode());

    const QString png = render.saveTo(QDir(QmlRender::screenshotDir()).filePath("mesh_app.png"));
    ASSERT_FALSE(png.isEmpty());
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(1280, 720));
    // The Material tool bar is drawn in the accent colour (teal), not left blank.
    const QColor bar = image.pixelColor(640, 5);
    EXPECT_GT(bar.green(), bar.red()) << bar.name().toStdString();
}
