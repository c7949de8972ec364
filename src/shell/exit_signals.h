#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// SIGTERM and SIGINT end the program the orderly way, as closing its window does: the handler
// only writes the signal number into a pipe; the event loop reads it and runs `onExit`.
class ExitSignals : public QObject {
    Q_OBJECT

public:
    // One per process; later calls replace the action. False when the pipe or the handlers
    // cannot be set up.
    static bool install(std::function<void()> onExit);

private:
    explicit ExitSignals(QObject* parent = nullptr);
    void _read();

    QSocketNotifier* _notifier = nullptr;
    std::function<void()> _onExit;
};
