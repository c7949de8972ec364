#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

// Follows whether the application is on screen: resumed while its window is shown and not
// minimised, paused while it is minimised or hidden. Announces only changes; the first state
// seen is taken as it is. Switching to another program's window and back is neither: the window
// stays on screen, only out of the foreground (see foreground()).
class AppLifecycle : public QObject {
    Q_OBJECT

public:
    explicit AppLifecycle(QWindow& window, QObject* parent = nullptr);

    bool active() const { return _active; }
    // On screen and the window the user is working in: a window behind another program's window
    // is on screen but not in the foreground.
    bool foreground() const;

signals:
    void resumed();
    void paused();

private:
    void _update();

    QPointer<QWindow> _window;
    bool _known = false;
    bool _active = false;
};
