// A clock for the chat controllers' pauses: nothing runs until the test lets the time pass.
#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QTest>

#include <chrono>
#include <functional>
#include <vector>

class FakeClock {
public:
    struct Pending {
        std::chrono::milliseconds due;
        QPointer<QObject> context;
        std::function<void()> then;
    };

    auto delay() {
        return [this](std::chrono::milliseconds pause, QObject* context, std::function<void()> then) {
            _pending.push_back({_now + pause, context, std::move(then)});
        };
    }

    // Lets `span` pass: runs every pause that ends meanwhile, in order.
    void advance(std::chrono::milliseconds span) {
        const auto until = _now + span;
        for (;;) {
            auto next = _pending.end();
            for (auto it = _pending.begin(); it != _pending.end(); ++it)
                if (it->due <= until && (next == _pending.end() || it->due < next->due)) next = it;
            if (next == _pending.end()) break;
            Pending due = std::move(*next);
            _pending.erase(next);
            _now = due.due;
            if (due.context) due.then();
            settle();
        }
        _now = until;
    }

    std::size_t pending() const { return _pending.size(); }

    // Delivers queued results (future watchers report through the event loop).
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

private:
    std::chrono::milliseconds _now{0};
    std::vector<Pending> _pending;
};

template <class T>
T waitResult(QFuture<T> future) {
    (void)QTest::qWaitFor([&] { return future.isFinished(); }, 5000);
    return future.result();
}
