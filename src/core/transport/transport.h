#pragma once

#include "core/transport/endpoint_kind.h"
#include "core/transport/link_error.h"
#include "core/transport/node_log_chunk.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <functional>
#include <optional>

// One open link to one radio. It hands on whole frames (each the bytes of one encoded
// `FromRadio`) and the radio's debug output as they arrive, and ends once with a reason.
// A transport is connected once, used until it ends, closed once and dropped; it is never
// reused.
//
// The two streams are Qt signals: any number of listeners, and what is emitted while
// nobody listens is gone. `closed()` is a one-shot value: the first reason wins, later
// ones are dropped, and a listener that attaches after the end still gets the reason.
//
// Note: the member `connect()` hides QObject::connect inside subclasses; they call
// QObject::connect explicitly.
class Transport : public QObject {
    Q_OBJECT

public:
    // Where a transport writes its progress lines (the session's journal).
    using LogAction = std::function<void(const QString&)>;

    // The largest frame payload the radio takes or sends.
    static constexpr int maxFramePayload = 512;

    explicit Transport(QObject* parent = nullptr);
    ~Transport() override;

    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // A human-readable line naming the link.
    virtual QString description() const = 0;
    virtual EndpointKind kind() const = 0;

    // Opens the link; finishes when it is usable, fails with a LinkError otherwise.
    [[nodiscard]] virtual QFuture<void> connect() = 0;
    // Writes one encoded `ToRadio`. Payloads above `maxFramePayload` bytes are refused.
    [[nodiscard]] virtual QFuture<void> send(const QByteArray& bytes) = 0;
    // Ends the link with the kind's user-close reason (unless it has already ended) and
    // releases it; also aborts a connect still in progress.
    [[nodiscard]] virtual QFuture<void> close() = 0;

    // Stops handing on received frames while paused, and goes on with them afterwards; nothing
    // is dropped. A link with flow control of its own (TCP) then stops reading, so that the radio
    // is held back; the others ignore it.
    virtual void setReadingPaused(bool paused) { Q_UNUSED(paused); }

    // The one-shot reason the link ended.
    [[nodiscard]] QFuture<QString> closed() const { return _closedFuture; }
    bool isClosed() const { return _reason.has_value(); }
    std::optional<QString> closeReason() const { return _reason; }

signals:
    void fromRadio(const QByteArray& frame);
    void logs(const NodeLogChunk& chunk);

protected:
    // Completes `closed` with the reason unless it is already complete; true when this
    // call completed it.
    bool _finish(const QString& reason);

    // The error for a payload too long to be sent, or nothing.
    static std::optional<QString> _oversizeError(const QByteArray& payload);

private:
    QPromise<QString> _closedPromise;
    QFuture<QString> _closedFuture;
    std::optional<QString> _reason;
};
