/*
 * Lists the serial ports synchronously, looking each one up by name to read its texts, and returns
 * an already finished future.
 */
#include "core/transport/serial_ports.h"

#include "core/async/future_outcome.h"
#include "core/transport/serial_library.h"

#include <memory>

namespace {

// Keeps a null text apart from an empty one and copies the bytes, which must outlive the port they
// came from.
std::optional<QByteArray> _text(const char* text) {
    if (!text) return std::nullopt;
    return QByteArray(text);
}

}  // namespace

QFuture<QList<SerialPortInfo>> listSerialPorts() {
    sp_port** ports = nullptr;
    const sp_return listed = sp_list_ports(&ports);
    if (listed != SP_OK) return failedFuture<QList<SerialPortInfo>>(LinkError(serialErrorText(listed)));
    // Frees the list on every return below, including a failed lookup.
    const std::unique_ptr<sp_port*, void (*)(sp_port**)> guard(ports, sp_free_port_list);

    QList<SerialPortInfo> result;
    // The list ends with a null pointer; with no ports the result is empty.
    for (sp_port** entry = ports; *entry; ++entry) {
        const QByteArray name(sp_get_port_name(*entry));
        sp_port* port = nullptr;
        const sp_return found = sp_get_port_by_name(name.constData(), &port);
        if (found != SP_OK) return failedFuture<QList<SerialPortInfo>>(LinkError(serialErrorText(found)));
        result.append(SerialPortInfo::fromPortTexts(name, _text(sp_get_port_usb_product(port)),
                                                    _text(sp_get_port_description(port)),
                                                    _text(sp_get_port_usb_manufacturer(port))));
        // This handle is separate from the list and needs its own release, after the texts are
        // copied.
        sp_free_port(port);
    }
    return readyFuture(result);
}
