/*
 * Builds a QML root item, hangs it in a window and turns what is drawn into an image. The
 * constructor sizes the window and prepares the engine, load or loadText creates the item, and
 * finish attaches it, so one of them has to succeed before grab has an item to draw. They all work
 * on the one State.
 */
#include "support/qml_render.h"

#include "support/quick_items.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

struct QmlRender::State {
    QSize size;
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* root = nullptr;
};

QmlRender::QmlRender(QSize size, std::function<void(QQmlEngine&)> prepare) : _state(std::make_unique<State>()) {
    _state->size = size;
    _state->window.resize(size);
    if (prepare) prepare(_state->engine);
}

QmlRender::~QmlRender() {
    // Being a visual child of the window does not make the item owned by it. It is deleted here,
    // while the engine and window in State still exist.
    delete _state->root;
    _state->root = nullptr;
}

bool QmlRender::load(const QUrl& url) {
    QQmlComponent component(&_state->engine, url);
    return finish(component.create()) || (_errors = component.errorString(), false);
}

bool QmlRender::loadText(const QByteArray& qml) {
    QQmlComponent component(&_state->engine);
    // The URL gives the inline text a base for relative imports and a name in error messages.
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Inline.qml")));
    QObject* created = component.create();
    // For a null object finish returns false without a message, so the component's errors are
    // taken here.
    if (!created) {
        _errors = component.errorString();
        return false;
    }
    return finish(created);
}

bool QmlRender::finish(QObject* created) {
    auto* item = qobject_cast<QQuickItem*>(created);
    if (!item) {
        if (created) _errors = QStringLiteral("root object is not an Item");
        delete created;
        return false;
    }
    _state->root = item;
    item->setParentItem(_state->window.contentItem());
    // The root fills the window, whatever size its QML gives it.
    item->setSize(QSizeF(_state->size));
    return true;
}

QQuickItem* QmlRender::root() const { return _state->root; }
QQuickWindow* QmlRender::window() const { return &_state->window; }

QImage QmlRender::grab() {
    _state->window.show();
    if (!QTest::qWaitForWindowExposed(&_state->window, 5000)) return {};
    // Bindings and layouts settle in the frames drawn before the picture is taken.
    if (!screens::waitForFrames(_state->window)) return {};
    return _state->window.grabWindow();
}

QString QmlRender::saveTo(const QString& path) {
    const QImage image = grab();
    if (image.isNull() || !image.save(path, "PNG")) return {};
    return path;
}

QString QmlRender::screenshotDir() {
    const QByteArray dir = qgetenv("TARVOLT_SCREENSHOT_DIR");
    const QString path =
        dir.isEmpty() ? QDir::temp().filePath(QStringLiteral("tarvolt-screens")) : QString::fromLocal8Bit(dir);
    QDir().mkpath(path);
    return path;
}
