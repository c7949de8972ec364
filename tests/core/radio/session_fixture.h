/*
 * Runs a RadioSession against a fake radio, or against a transport whose steps the test completes
 * itself. In the first case SetUp() starts the server and hooks up the recorders, target() points
 * the session at that server, and connectReady() brings it to the ready state. Journal output can
 * then be checked from two sides, the journal's own lines and those handed to its sink. In the
 * second case the session gets a HeldTarget's target, each attempt adds a HeldTransport, and the
 * test decides when its connect, sends and close end.
 */
#pragma once

#include <gtest/gtest.h>

#include <QAbstractSocket>
#include <QList>
#include <QPromise>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/radio/journal.h"
#include "core/radio/radio_session.h"
#include "core/transport/endpoint.h"
#include "core/transport/fakes/future_wait.h"
#include "core/transport/radio_target.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "fake_radio/manual_radio_clock.h"

// A radio session on a clock the test moves, talking to a fake radio over TCP on 127.0.0.1,
// with everything it journals, publishes and announces recorded.
class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before any use of target(), which takes its address from this server. A
        // failure here ends SetUp(), and the test body is then skipped.
        ASSERT_TRUE(server.listen());
        journal.setSink([this](const JournalLine& line) { fileLines.append(line); });
        QObject::connect(&session, &RadioSession::stateChanged, [this](RadioState state) { states.append(state); });
        QObject::connect(&session, &RadioSession::packets,
                         [this](const durazodaze::FromRadio& frame) { packets.append(frame); });
    }

    RadioTarget target() const {
        return Endpoint(EndpointKind::tcp, server.address(), QStringLiteral("fake")).toTarget();
    }

    // Looks at the state of the moment, so a state the session only passes through can be missed;
    // check `states` for those.
    bool waitState(RadioState state, int guardMs = 10000) {
        return waitUntil([&] { return session.state() == state; }, guardMs);
    }

    void connectReady() {
        session.connectTo(target());
        // A failed ASSERT leaves only this helper, not the test that called it. The journal is
        // printed with the failure to show how far the connection got.
        ASSERT_TRUE(waitState(RadioState::ready)) << screen().join(QLatin1Char(10)).toStdString();
        drainEvents();
    }

    QStringList screen() const {
        QStringList texts;
        for (const JournalLine& line : journal.lines()) texts.append(line.text());
        return texts;
    }

    // Built from the lines the sink received and their fileText(), while screen() asks the journal
    // for its lines and uses text(), so the two lists can differ.
    QStringList files() const {
        QStringList texts;
        for (const JournalLine& line : fileLines) texts.append(line.fileText());
        return texts;
    }

    // Matches a whole line, case included; use linesStarting() when only the beginning is known.
    bool hasLine(const QString& text) const { return screen().contains(text); }

    bool waitLine(const QString& text, int guardMs = 10000) {
        return waitUntil([&] { return hasLine(text); }, guardMs);
    }

    int countLines(const QString& text) const { return int(screen().count(text)); }

    // True when `expected` appear in this order among the screen lines (others may stand
    // between them).
    bool inOrder(const QStringList& expected) const {
        const QStringList lines = screen();
        qsizetype at = 0;
        for (const QString& text : expected) {
            at = lines.indexOf(text, at);
            if (at < 0) return false;
            // Steps past the match so that a repeated text needs a line of its own. With lines A,
            // B, A, expecting A, A succeeds at 0 and 2, but B, B fails because the second search
            // starts at 2. An empty list is in order.
            ++at;
        }
        return true;
    }

    // Lines that start with the prefix.
    QStringList linesStarting(const QString& prefix) const {
        QStringList found;
        for (const QString& text : screen()) {
            if (text.startsWith(prefix)) found.append(text);
        }
        return found;
    }

    // Sockets the session still holds (its transports and their sockets are its children).
    int sessionSockets() {
        drainEvents();
        // findChildren() searches the whole tree below the session, so it also finds sockets owned
        // by its transports.
        return int(session.findChildren<QAbstractSocket*>().size());
    }

    Journal journal;
    QList<JournalLine> fileLines;
    // Shared with the session, so moving this clock moves the session's time.
    std::shared_ptr<ManualRadioClock> clock = std::make_shared<ManualRadioClock>();
    FakeRadio radio{3};
    FakeRadioServer server{radio};
    // Built from `journal` and `clock`, so it must stay declared after them.
    RadioSession session{journal, clock};
    QList<RadioState> states;
    QList<durazodaze::FromRadio> packets;
};

// A transport whose connect and close the test completes by hand. With `abortOnClose` false
// it misbehaves on purpose: closing it leaves a pending connect pending, so that the connect
// can still succeed after the session gave the attempt up.
class HeldTransport : public Transport {
    Q_OBJECT

public:
    explicit HeldTransport(bool abortOnClose = true, bool holdClose = false)
        : _abortOnClose(abortOnClose), _holdClose(holdClose) {}

    QString description() const override { return QStringLiteral("held"); }
    EndpointKind kind() const override { return EndpointKind::tcp; }

    QFuture<void> connect() override {
        _connecting = std::make_shared<QPromise<void>>();
        _connecting->start();
        return _connecting->future();
    }
    QFuture<void> send(const QByteArray& bytes) override {
        if (!_open) return failedFuture(LinkError(QStringLiteral("held: не открыто")));
        if (failSends) return failedFuture(LinkError(QStringLiteral("held: запись не удалась")));
        // Recorded before the hold is checked, so a stalled frame counts as sent, while one
        // refused above does not.
        sent.append(bytes);
        if (holdSends) {
            // A stalled link: the write ends only when the link is closed.
            auto pending = std::make_shared<QPromise<void>>();
            pending->start();
            _heldSends.append(pending);
            return pending->future();
        }
        return readyFuture();
    }
    QFuture<void> close() override {
        ++closeCount;
        // The list is emptied before its promises are failed, so code that reacts by calling
        // close() again finds nothing left to finish twice.
        for (const auto& pending : std::exchange(_heldSends, {})) {
            pending->setException(LinkError(QStringLiteral("отключено пользователем")));
            pending->finish();
        }
        _finish(QStringLiteral("отключено пользователем"));
        _open = false;
        if (_abortOnClose) failConnect(LinkError(QStringLiteral("отключено пользователем")));
        // The first close() makes the promise and later calls return the same future, though
        // closeCount still rises. With `_holdClose` it stays unfinished until completeClose().
        if (!_closing) {
            _closing = std::make_shared<QPromise<void>>();
            _closing->start();
            if (!_holdClose) _closing->finish();
        }
        return _closing->future();
    }

    bool connectPending() const { return _connecting != nullptr; }
    void completeConnect() {
        if (auto promise = std::exchange(_connecting, nullptr)) {
            // Set before the promise finishes, so a continuation that sends at once finds the link
            // open. Taking the promise out first makes a second call do nothing.
            _open = true;
            promise->finish();
        }
    }
    void failConnect(const LinkError& error) {
        if (auto promise = std::exchange(_connecting, nullptr)) {
            promise->setException(error);
            promise->finish();
        }
    }
    void completeClose() {
        if (_closing) _closing->finish();
    }
    void emitFrame(const QByteArray& frame) { emit fromRadio(frame); }
    void emitLog(const NodeLogChunk& chunk) { emit logs(chunk); }
    // Ends the link from the far side: a pending connect, held sends and `_open` are left as they
    // are.
    void end(const QString& reason) { _finish(reason); }

    QList<QByteArray> sent;
    int closeCount = 0;
    bool failSends = false;
    bool holdSends = false;

private:
    bool _abortOnClose;
    bool _holdClose;
    bool _open = false;
    std::shared_ptr<QPromise<void>> _connecting;
    std::shared_ptr<QPromise<void>> _closing;
    QList<std::shared_ptr<QPromise<void>>> _heldSends;
};

// A target whose every attempt makes a HeldTransport; the test reaches them through `made`.
struct HeldTarget {
    HeldTarget(bool abortOnClose = true, bool holdClose = false) : abortOnClose(abortOnClose), holdClose(holdClose) {}

    // The factory keeps `this`, so the HeldTarget must outlive the target. It reads both flags at
    // each attempt, so a change applies from the next transport on.
    RadioTarget target(EndpointKind kind = EndpointKind::tcp) {
        return RadioTarget(QStringLiteral("held"), Endpoint(kind, QStringLiteral("held:1")),
                           [this](const Transport::LogAction&) {
                               auto transport = std::make_unique<HeldTransport>(abortOnClose, holdClose);
                               // Noted before ownership passes to the caller. The QPointer turns
                               // null once the transport is deleted, and the index is the
                               // attempt's number from 0.
                               made.append(transport.get());
                               return transport;
                           });
    }

    bool abortOnClose;
    bool holdClose;
    QList<QPointer<HeldTransport>> made;
};
