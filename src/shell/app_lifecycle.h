#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

// Follows whether the application is on screen: resumed while its window is shown and not
// minimised, paused while it is minimised or hidden. Announces only changes; the first state
// seen is taken as it is.
class AppLifecycle : public QObject {
    Q_OBJECT

public:
    explicit AppLifecycle(QWindow& window, QObject* parent = nullptr);

    bool active() const { return _active; }

signals:
    void resumed();
    void paused();

private:
    void _update();

    QPointer<QWindow> _window;
    bool _known = false;
    bool _active = false;
};
