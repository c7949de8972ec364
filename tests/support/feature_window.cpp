#include "support/feature_window.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QSet>
#include <QTest>

namespace {

// What the program's root view puts around every page: the theme's colours for the controls and
// the toasts over everything.
const char frameQml[] = R"(
import QtQuick
import QtQuick.Controls.Material
import TarvoltMesh.Kit

Item {
    objectName: "featureFrame"
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.primary
    Material.primary: Theme.primary
    Material.background: Theme.background
    Material.foreground: Theme.onSurface

    ToastHost {
        anchors.fill: parent
        z: 100
    }
}
)";

}  // namespace

FeatureWindow::FeatureWindow(QSize size) {
    // Set once: Qt refuses a new style after an engine has loaded the controls.
    if (QQuickStyle::name() != QLatin1String("Material")) QQuickStyle::setStyle(QStringLiteral("Material"));
    _kit.setNavigation(&_navigation);
    _previousKit = &KitServices::current();
    KitServices::install(&_kit);
    registerKitQmlModule(_engine);
    _window.resize(size);
    QQmlComponent frame(&_engine);
    frame.setData(frameQml, QUrl(QStringLiteral("qrc:/tests/FeatureFrame.qml")));
    _frame = qobject_cast<QQuickItem*>(frame.create());
    if (!_frame) {
        _errors = frame.errorString();
        return;
    }
    _frame->setParentItem(_window.contentItem());
    _fit(_frame);
    QObject::connect(&_window, &QQuickWindow::widthChanged, _frame, [this] { _fit(_frame); });
    QObject::connect(&_window, &QQuickWindow::heightChanged, _frame, [this] { _fit(_frame); });
}

FeatureWindow::~FeatureWindow() {
    // The pages go first, top down, while the engine and the services they use are still there.
    while (!_pages.isEmpty()) delete _pages.takeLast();
    delete _frame;
    _kit.setNavigation(nullptr);
    // The services installed before this window, again.
    KitServices::install(_previousKit);
}

void FeatureWindow::registerModule(void (*registerTypes)()) {
    static QSet<void (*)()> registered;
    if (registered.contains(registerTypes)) return;
    registered.insert(registerTypes);
    registerTypes();
}

QQuickItem* FeatureWindow::open(const QString& module, const QString& type, const QVariantMap& properties) {
    if (!_frame) return nullptr;
    _errors.clear();
    // A module's files lie under its URI's path in the resources, as the shell's routes find them.
    const QUrl url(QStringLiteral("qrc:/") + QString(module).replace(QLatin1Char('.'), QLatin1Char('/')) +
                   QLatin1Char('/') + type + QStringLiteral(".qml"));
    QQmlComponent component(&_engine, url);
    QObject* created = component.createWithInitialProperties(properties);
    auto* page = qobject_cast<QQuickItem*>(created);
    if (!page) {
        _errors = created ? QStringLiteral("%1 is not an item").arg(type) : component.errorString();
        delete created;
        return nullptr;
    }
    if (QQuickItem* below = this->page()) below->setVisible(false);
    page->setParentItem(_frame);
    _pages.append(page);
    _fit(page);
    QObject::connect(_frame, &QQuickItem::widthChanged, page, [this, page] { _fit(page); });
    QObject::connect(_frame, &QQuickItem::heightChanged, page, [this, page] { _fit(page); });
    page->forceActiveFocus();
    if (!_window.isExposed()) {
        _window.show();
        if (!QTest::qWaitForWindowExposed(&_window, 60000)) {
            _errors = QStringLiteral("the window was never exposed");
            return nullptr;
        }
    }
    return page;
}

QQuickItem* FeatureWindow::openAt(const QString& address, const QString& module, const QString& type,
                                  const QVariantMap& properties) {
    _navigation.setLocation(address);
    return open(module, type, properties);
}

bool FeatureWindow::close() {
    if (_pages.isEmpty()) return false;
    delete _pages.takeLast();
    if (QQuickItem* below = page()) {
        below->setVisible(true);
        below->forceActiveFocus();
    }
    return true;
}

void FeatureWindow::_fit(QQuickItem* page) { page->setSize(QSizeF(_window.width(), _window.height())); }
