#include "fake_serial_device.h"

#include <libserialport.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sp_port {
    QByteArray name;
};

struct sp_port_config {};

namespace {

struct DeviceState {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool refused = false;
    int inside = 0;
    QByteArray written;
    QStringList calls;
};

DeviceState& sharedDevice() {
    static DeviceState d;
    return d;
}

void record(const QString& call) {
    std::lock_guard lock(sharedDevice().mutex);
    sharedDevice().calls << call;
}

}  // namespace

namespace fake_serial_device {

void reset() {
    std::lock_guard lock(sharedDevice().mutex);
    sharedDevice().held = false;
    sharedDevice().refused = false;
    sharedDevice().written.clear();
    sharedDevice().calls.clear();
    sharedDevice().changed.notify_all();
}

void holdWrites() {
    std::lock_guard lock(sharedDevice().mutex);
    sharedDevice().held = true;
}

void release() {
    std::lock_guard lock(sharedDevice().mutex);
    sharedDevice().held = false;
    sharedDevice().changed.notify_all();
}

void refuseWrites(bool refuse) {
    std::lock_guard lock(sharedDevice().mutex);
    sharedDevice().refused = refuse;
}

QByteArray written() {
    std::lock_guard lock(sharedDevice().mutex);
    return sharedDevice().written;
}

QStringList calls() {
    std::lock_guard lock(sharedDevice().mutex);
    return sharedDevice().calls;
}

int writesInside() {
    std::lock_guard lock(sharedDevice().mutex);
    return sharedDevice().inside;
}

}  // namespace fake_serial_device

extern "C" {

sp_return sp_get_port_by_name(const char* portname, sp_port** port_ptr) {
    *port_ptr = new sp_port{QByteArray(portname)};
    return SP_OK;
}

void sp_free_port(sp_port* port) { delete port; }

sp_return sp_open(sp_port*, sp_mode) {
    record(QStringLiteral("open"));
    return SP_OK;
}

sp_return sp_close(sp_port*) {
    record(QStringLiteral("close"));
    return SP_OK;
}

sp_return sp_new_config(sp_port_config** config_ptr) {
    *config_ptr = new sp_port_config;
    return SP_OK;
}

void sp_free_config(sp_port_config* config) { delete config; }
sp_return sp_set_config(sp_port*, const sp_port_config*) { return SP_OK; }
sp_return sp_set_config_baudrate(sp_port_config*, int) { return SP_OK; }
sp_return sp_set_config_bits(sp_port_config*, int) { return SP_OK; }
sp_return sp_set_config_parity(sp_port_config*, sp_parity) { return SP_OK; }
sp_return sp_set_config_stopbits(sp_port_config*, int) { return SP_OK; }
sp_return sp_set_config_flowcontrol(sp_port_config*, sp_flowcontrol) { return SP_OK; }
sp_return sp_set_config_dtr(sp_port_config*, sp_dtr) { return SP_OK; }
sp_return sp_set_config_rts(sp_port_config*, sp_rts) { return SP_OK; }

sp_return sp_new_event_set(sp_event_set** result_ptr) {
    *result_ptr = new sp_event_set{nullptr, nullptr, 0};
    return SP_OK;
}

sp_return sp_add_port_events(sp_event_set*, const sp_port*, sp_event) { return SP_OK; }
void sp_free_event_set(sp_event_set* event_set) { delete event_set; }

// The device never sends anything.
sp_return sp_wait(sp_event_set*, unsigned int timeout_ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return SP_OK;
}

sp_return sp_input_waiting(sp_port*) { return SP_OK; }
sp_return sp_nonblocking_read(sp_port*, void*, size_t) { return SP_OK; }

sp_return sp_blocking_write(sp_port*, const void* buf, size_t count, unsigned int timeout_ms) {
    DeviceState& d = sharedDevice();
    std::unique_lock lock(d.mutex);
    ++d.inside;
    const bool released = d.changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return !d.held; });
    --d.inside;
    if (!released || d.refused) return SP_OK;  // nothing written within the limit
    const QByteArray bytes(static_cast<const char*>(buf), qsizetype(count));
    d.written += bytes;
    d.calls << QStringLiteral("write ") + QString::fromLatin1(bytes);
    return sp_return(count);
}

char* sp_last_error_message(void) { return nullptr; }
void sp_free_error_message(char*) {}
int sp_last_error_code(void) { return 0; }

}  // extern "C"
