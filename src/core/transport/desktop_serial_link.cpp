#include "core/transport/desktop_serial_link.h"

#include "core/async/future_outcome.h"
#include "core/transport/serial_library.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <libserialport.h>

namespace {

// How long one wait of the reader lasts; also the longest a close waits for the reader.
constexpr unsigned _waitSliceMs = 50;

sp_return _configure(sp_port* port, int baudRate) {
    sp_port_config* config = nullptr;
    sp_return r = sp_new_config(&config);
    if (r != SP_OK) return r;
    for (const sp_return step : {sp_set_config_baudrate(config, baudRate), sp_set_config_bits(config, 8),
                                 sp_set_config_parity(config, SP_PARITY_NONE), sp_set_config_stopbits(config, 1),
                                 sp_set_config_flowcontrol(config, SP_FLOWCONTROL_NONE),
                                 sp_set_config_dtr(config, SP_DTR_ON), sp_set_config_rts(config, SP_RTS_ON)}) {
        if (step != SP_OK && r == SP_OK) r = step;
    }
    if (r == SP_OK) r = sp_set_config(port, config);
    sp_free_config(config);
    return r;
}

}  // namespace

DesktopSerialLink::DesktopSerialLink(std::chrono::milliseconds writeTimeout, std::chrono::milliseconds closePause,
                                     QObject* parent)
    : SerialLink(parent), _writeTimeout(writeTimeout), _closePause(closePause) {
    _writer.setMaxThreadCount(1);
}

DesktopSerialLink::~DesktopSerialLink() {
    _dropWrites = true;
    _stopReader();
    _writer.waitForDone();
    if (_port) {
        sp_close(_port);
        sp_free_port(_port);
    }
}

QFuture<void> DesktopSerialLink::open(const QString& portName, int baudRate) {
    if (_port) return failedFuture(LinkError(QStringLiteral("порт уже открыт")));
    sp_port* port = nullptr;
    // A name the library cannot look up fails with the library's own error; a port that is there
    // but cannot be opened or set up names itself in front of it.
    const sp_return found = sp_get_port_by_name(portName.toUtf8().constData(), &port);
    if (found != SP_OK) return failedFuture(LinkError(serialErrorText(found)));
    const QString prefix = QStringLiteral("не удалось открыть ") + portName + QStringLiteral(": ");

    sp_return r = sp_open(port, SP_MODE_READ_WRITE);
    if (r == SP_OK) {
        r = _configure(port, baudRate);
        if (r != SP_OK) {
            const QString text = serialErrorText(r);
            sp_close(port);
            sp_free_port(port);
            return failedFuture(LinkError(prefix + text));
        }
    } else {
        const QString text = serialErrorText(r);
        sp_free_port(port);
        return failedFuture(LinkError(prefix + text));
    }

    _port = port;
    _stop = false;
    _reader = std::thread([this, port] { _read(port); });
    return readyFuture();
}

void DesktopSerialLink::_read(sp_port* port) {
    const auto post = [this](auto&& action) { QMetaObject::invokeMethod(this, action, Qt::QueuedConnection); };
    sp_event_set* events = nullptr;
    if (sp_new_event_set(&events) != SP_OK || sp_add_port_events(events, port, SP_EVENT_RX_READY) != SP_OK) {
        const QString text = serialErrorText(SP_ERR_MEM);
        if (events) sp_free_event_set(events);
        post([this, text] { emit readFailed(text); });
        return;
    }

    // A device that goes away (cable pulled) hangs the terminal up: the wait returns at once and
    // asking for the bytes waiting fails, which ends the reading with that error.
    while (!_stop) {
        const sp_return waited = sp_wait(events, _waitSliceMs);
        if (_stop) break;
        const sp_return waiting = waited == SP_OK ? sp_input_waiting(port) : waited;
        if (waiting < 0) {
            const QString text = serialErrorText(waiting);
            post([this, text] { emit readFailed(text); });
            break;
        }
        if (waiting == 0) continue;
        QByteArray chunk(waiting, Qt::Uninitialized);
        const sp_return got = sp_nonblocking_read(port, chunk.data(), size_t(chunk.size()));
        if (got < 0) {
            const QString text = serialErrorText(got);
            post([this, text] { emit readFailed(text); });
            break;
        }
        if (got > 0) {
            chunk.truncate(got);
            post([this, chunk] { emit received(chunk); });
        }
    }
    sp_free_event_set(events);
}

void DesktopSerialLink::_stopReader() {
    _stop = true;
    if (_reader.joinable()) _reader.join();
}

QFuture<void> DesktopSerialLink::write(const QByteArray& bytes) {
    if (!_port) return failedFuture(LinkError(QStringLiteral("порт закрыт")));
    return QtConcurrent::run(
        &_writer, [port = _port, bytes, timeout = unsigned(_writeTimeout.count()), drop = &_dropWrites] {
            if (*drop) throw LinkError(QStringLiteral("порт закрыт"));
            qsizetype offset = 0;
            while (offset < bytes.size()) {
                const sp_return written =
                    sp_blocking_write(port, bytes.constData() + offset, size_t(bytes.size() - offset), timeout);
                if (written < 1) throw LinkError(QStringLiteral("запись в порт не удалась"));
                offset += written;
            }
        });
}

QFuture<void> DesktopSerialLink::close() {
    _stopReader();
    sp_port* port = std::exchange(_port, nullptr);
    if (!port) return readyFuture();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // The writes asked for before end first; then the port stays open for the pause. Neither
    // the wait nor the timer belongs to this link, so the port is released also when the link
    // is deleted right after close().
    auto* waiting = new QObject;
    const QFuture<void> written = QtConcurrent::run(&_writer, [] {});
    whenFinished(written, waiting, [waiting, port, promise, pause = _closePause](const QFuture<void>&) {
        waiting->deleteLater();
        QTimer::singleShot(pause, [port, promise] {
            sp_close(port);
            sp_free_port(port);
            promise->finish();
        });
    });
    return promise->future();
}
