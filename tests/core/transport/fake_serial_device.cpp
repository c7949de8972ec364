/*
 * Replaces the libserialport functions with one device held in memory. Tests steer it through the
 * fake_serial_device functions, and the code under test reaches it through the C functions at the
 * end. Both sides work on a single DeviceState guarded by its mutex, because writes may wait on
 * one thread while the test acts on another. Settings are first collected in a configuration and
 * reach the device only through sp_set_config. Since the state outlives a single test, reset() is
 * needed to start from a known point.
 */
#include "fake_serial_device.h"

#include <libserialport.h>

#include <QMap>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

// libserialport declares this type without its contents, so the definition here can hold whatever
// the fake needs.
struct sp_port {
    QByteArray name;
};

// Values are kept as text under the names that settings() looks up, so the keys used by the
// setters and by settings() must match.
struct sp_port_config {
    QMap<QString, QString> values;
};

namespace {

struct DeviceState {
    std::mutex mutex;
    // Signalled when held is cleared, to wake writes waiting in sp_blocking_write.
    std::condition_variable changed;
    bool held = false;
    bool refused = false;
    // Number of write calls currently between entry and the end of their wait.
    int inside = 0;
    QByteArray written;
    QStringList calls;
    sp_return lookupFailure = SP_OK;
    sp_return openFailure = SP_OK;
    QByteArray lastError;
    QString mode;
    QMap<QString, QString> applied;
};

DeviceState& sharedDevice() {
    // Created on first use and shared by all callers; the language makes this initialisation
    // thread-safe.
    static DeviceState d;
    return d;
}

// Takes the mutex itself. A caller that already holds it would deadlock, because std::mutex is not
// recursive.
void record(const QString& call) {
    std::lock_guard lock(sharedDevice().mutex);
    sharedDevice().calls << call;
}

}  // namespace

namespace fake_serial_device {

// Leaves the count of waiting writes alone: each write lowers it itself once woken, so clearing it
// here would take it below zero.
void reset() {
    std::lock_guard lock(sharedDevice().mutex);
    sharedDevice().held = false;
    sharedDevice().refused = false;
    sharedDevice().written.clear();
    sharedDevice().calls.clear();
    sharedDevice().lookupFailure = SP_OK;
    sharedDevice().openFailure = SP_OK;
    sharedDevice().lastError.clear();
    sharedDevice().mode.clear();
    sharedDevice().applied.clear();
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

// Does not wake held writes. A write checks the flag after its wait, so a refusal set during the
// hold still applies to it.
void refuseWrites(bool refuse) {
    std::lock_guard lock(sharedDevice().mutex);
    sharedDevice().refused = refuse;
}

// The message is shared with failOpen, so the later of the two calls decides what
// sp_last_error_message returns.
void failLookup(sp_return code, const QByteArray& message) {
    std::lock_guard lock(sharedDevice().mutex);
    sharedDevice().lookupFailure = code;
    sharedDevice().lastError = message;
}

void failOpen(sp_return code, const QByteArray& message) {
    std::lock_guard lock(sharedDevice().mutex);
    sharedDevice().openFailure = code;
    sharedDevice().lastError = message;
}

QStringList settings() {
    std::lock_guard lock(sharedDevice().mutex);
    const DeviceState& d = sharedDevice();
    QStringList out;
    if (!d.mode.isEmpty()) out << QStringLiteral("mode ") + d.mode;
    // The fixed list sets the output order; walking the map would sort the settings by key.
    // Settings that were not applied are skipped.
    for (const char* name : {"baud", "bits", "parity", "stop bits", "flow control", "dtr", "rts"}) {
        const QString key = QString::fromLatin1(name);
        if (d.applied.contains(key)) out << key + QLatin1Char(' ') + d.applied.value(key);
    }
    return out;
}

QByteArray written() {
    std::lock_guard lock(sharedDevice().mutex);
    return sharedDevice().written;
}

QStringList calls() {
    std::lock_guard lock(sharedDevice().mutex);
    return sharedDevice().calls;
}

// Lets a test wait until a write is really blocked before it releases or refuses it.
int writesInside() {
    std::lock_guard lock(sharedDevice().mutex);
    return sharedDevice().inside;
}

}  // namespace fake_serial_device

extern "C" {

// The result is nulled first, so a failed lookup leaves the caller with a null port. On success
// the caller owns the port and returns it through sp_free_port.
sp_return sp_get_port_by_name(const char* portname, sp_port** port_ptr) {
    *port_ptr = nullptr;
    {
        std::lock_guard lock(sharedDevice().mutex);
        if (sharedDevice().lookupFailure != SP_OK) return sharedDevice().lookupFailure;
    }
    *port_ptr = new sp_port{QByteArray(portname)};
    return SP_OK;
}

void sp_free_port(sp_port* port) { delete port; }

sp_return sp_open(sp_port*, sp_mode flags) {
    // Recorded before the lock below is taken, as record() locks the same mutex. An attempt that
    // then fails is therefore listed too.
    record(QStringLiteral("open"));
    std::lock_guard lock(sharedDevice().mutex);
    if (sharedDevice().openFailure != SP_OK) return sharedDevice().openFailure;
    switch (flags) {
        case SP_MODE_READ:
            sharedDevice().mode = QStringLiteral("read");
            break;
        case SP_MODE_WRITE:
            sharedDevice().mode = QStringLiteral("write");
            break;
        case SP_MODE_READ_WRITE:
            sharedDevice().mode = QStringLiteral("read-write");
            break;
    }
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

sp_return sp_set_config(sp_port*, const sp_port_config* config) {
    std::lock_guard lock(sharedDevice().mutex);
    // Replaces the whole map, so a setting from an earlier configuration disappears unless the new
    // one has it as well.
    sharedDevice().applied = config->values;
    return SP_OK;
}

sp_return sp_set_config_baudrate(sp_port_config* config, int baudrate) {
    config->values.insert(QStringLiteral("baud"), QString::number(baudrate));
    return SP_OK;
}

sp_return sp_set_config_bits(sp_port_config* config, int bits) {
    config->values.insert(QStringLiteral("bits"), QString::number(bits));
    return SP_OK;
}

sp_return sp_set_config_parity(sp_port_config* config, sp_parity parity) {
    // Indexed by the enum value, so the order must follow sp_parity. A value outside the range,
    // such as SP_PARITY_INVALID, is shown as its number instead of reading past the array.
    const char* names[] = {"none", "odd", "even", "mark", "space"};
    config->values.insert(QStringLiteral("parity"), parity >= SP_PARITY_NONE && parity <= SP_PARITY_SPACE
                                                        ? QString::fromLatin1(names[parity])
                                                        : QString::number(int(parity)));
    return SP_OK;
}

sp_return sp_set_config_stopbits(sp_port_config* config, int stopbits) {
    config->values.insert(QStringLiteral("stop bits"), QString::number(stopbits));
    return SP_OK;
}

sp_return sp_set_config_flowcontrol(sp_port_config* config, sp_flowcontrol flowcontrol) {
    // Same rule as for parity: the names follow the order of sp_flowcontrol, and other values
    // appear as numbers.
    const char* names[] = {"none", "xon/xoff", "rts/cts", "dtr/dsr"};
    config->values.insert(QStringLiteral("flow control"),
                          flowcontrol >= SP_FLOWCONTROL_NONE && flowcontrol <= SP_FLOWCONTROL_DTRDSR
                              ? QString::fromLatin1(names[flowcontrol])
                              : QString::number(int(flowcontrol)));
    return SP_OK;
}

sp_return sp_set_config_dtr(sp_port_config* config, sp_dtr dtr) {
    const char* names[] = {"off", "on", "flow control"};
    config->values.insert(QStringLiteral("dtr"), dtr >= SP_DTR_OFF && dtr <= SP_DTR_FLOW_CONTROL
                                                     ? QString::fromLatin1(names[dtr])
                                                     : QString::number(int(dtr)));
    return SP_OK;
}

sp_return sp_set_config_rts(sp_port_config* config, sp_rts rts) {
    const char* names[] = {"off", "on", "flow control"};
    config->values.insert(QStringLiteral("rts"), rts >= SP_RTS_OFF && rts <= SP_RTS_FLOW_CONTROL
                                                     ? QString::fromLatin1(names[rts])
                                                     : QString::number(int(rts)));
    return SP_OK;
}

sp_return sp_new_event_set(sp_event_set** result_ptr) {
    *result_ptr = new sp_event_set{nullptr, nullptr, 0};
    return SP_OK;
}

sp_return sp_add_port_events(sp_event_set*, const sp_port*, sp_event) { return SP_OK; }
void sp_free_event_set(sp_event_set* event_set) { delete event_set; }

// The device never sends anything.
sp_return sp_wait(sp_event_set*, unsigned int timeout_ms) {
    // Sleeping for the full timeout acts like a wait without events and keeps a polling reader
    // from spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return SP_OK;
}

// SP_OK is zero, which here reads as no bytes waiting, and below as no bytes read.
sp_return sp_input_waiting(sp_port*) { return SP_OK; }
sp_return sp_nonblocking_read(sp_port*, void*, size_t) { return SP_OK; }

sp_return sp_blocking_write(sp_port*, const void* buf, size_t count, unsigned int timeout_ms) {
    DeviceState& d = sharedDevice();
    std::unique_lock lock(d.mutex);
    ++d.inside;
    // The wait gives up the mutex, so release() and writesInside() can run meanwhile. It returns
    // true as soon as writes are not held, at once if they never were, and false if they are still
    // held when the time runs out.
    const bool released = d.changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return !d.held; });
    --d.inside;
    if (!released || d.refused) return SP_OK;  // nothing written within the limit
    const QByteArray bytes(static_cast<const char*>(buf), qsizetype(count));
    d.written += bytes;
    d.calls << QStringLiteral("write ") + QString::fromLatin1(bytes);
    // The library returns the byte count in the same type as its error codes; a write that gets
    // through is always complete.
    return sp_return(count);
}

char* sp_last_error_message(void) {
    std::lock_guard lock(sharedDevice().mutex);
    if (sharedDevice().lastError.isEmpty()) return nullptr;
    // The copy comes from strdup because sp_free_error_message releases it with free. The caller
    // gets its own copy, so a later reset() cannot invalidate it.
    return strdup(sharedDevice().lastError.constData());
}

void sp_free_error_message(char* message) { std::free(message); }
int sp_last_error_code(void) { return 0; }

}  // extern "C"
