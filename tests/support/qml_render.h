#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

// Loads a QML component into a window of the given size, lets it render and grabs the
// result. Used by page tests and to look at screens while working on them.
class QmlRender {
public:
    // `prepare` runs on the engine before the component is loaded (register modules,
    // set context objects).
    explicit QmlRender(QSize size, std::function<void(QQmlEngine&)> prepare = {});
    ~QmlRender();

    // Loads from a URL or from QML text; false with errors() set on failure.
    bool load(const QUrl& url);
    bool loadText(const QByteArray& qml);

    QQuickItem* root() const;
    QQuickWindow* window() const;
    QString errors() const { return _errors; }

    // Renders a frame and grabs it. Waits for the window to be exposed first.
    QImage grab();
    // grab() and save as PNG; returns the path written (empty on failure).
    QString saveTo(const QString& path);

    // The folder where tests put rendered screens: $TARVOLT_SCREENSHOT_DIR or the temp dir.
    static QString screenshotDir();

private:
    bool finish(QObject* created);

    struct State;
    std::unique_ptr<State> _state;
    QString _errors;
};
