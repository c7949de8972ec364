#pragma once

#include "core/transport/serial_port_info.h"

#include <QFuture>
#include <QList>

// The computer's serial ports in the order the serial library lists them. Fails with the
// library's error when listing or looking up any port fails (no partial list).
[[nodiscard]] QFuture<QList<SerialPortInfo>> listSerialPorts();
