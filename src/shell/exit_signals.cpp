/*
 * Carries an exit signal out of the handler, where hardly any call is allowed, into ordinary event
 * loop code. install sets up pipe, notifier and handlers on its first call and then stores the
 * callback, which _read runs.
 */
#include "shell/exit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#if !defined(Q_OS_WIN)
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#endif

namespace {
ExitSignals* _exitSignals = nullptr;
#if !defined(Q_OS_WIN)
int _signalPipe[2] = {-1, -1};

extern "C" void _onExitSignal(int number) {
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = char(number);
    // Async-signal-safe: a full pipe already holds a pending exit.
    [[maybe_unused]] const ssize_t written = ::write(_signalPipe[1], &byte, 1);
    errno = saved;
}
#endif
}  // namespace

ExitSignals::ExitSignals(QObject* parent) : QObject(parent) {}

bool ExitSignals::install(std::function<void()> onExit) {
#if defined(Q_OS_WIN)
    (void)onExit;
    return false;
#else
    if (!_exitSignals) {
        // Non-blocking, so that a full pipe cannot hang the handler and the loop in _read ends
        // once the pipe is empty.
        if (::pipe2(_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        _exitSignals = new ExitSignals(QCoreApplication::instance());
        _exitSignals->_notifier = new QSocketNotifier(_signalPipe[0], QSocketNotifier::Read, _exitSignals);
        connect(_exitSignals->_notifier, &QSocketNotifier::activated, _exitSignals, &ExitSignals::_read);
        struct sigaction action = {};
        action.sa_handler = _onExitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(SIGTERM, &action, nullptr) != 0 || ::sigaction(SIGINT, &action, nullptr) != 0) return false;
    }
    _exitSignals->_onExit = std::move(onExit);
    return true;
#endif
}

void ExitSignals::_read() {
#if !defined(Q_OS_WIN)
    char bytes[16];
    // Signals that piled up are drained together: two quick SIGINTs waiting here run _onExit once.
    bool any = false;
    while (::read(_signalPipe[0], bytes, sizeof bytes) > 0) any = true;
    if (any && _onExit) _onExit();
#endif
}
