/*
 * Holds a pin list within the field's limits: surplus entries are dropped from the end, and a GPIO
 * out of range moves to the nearest bound, so 300 becomes 255.
 */
#include "config/pin_list_field_shape.h"

#include "config/trim_to_bytes.h"

#include <algorithm>

FieldValue PinListFieldShape::normalize(const FieldValue& input) const {
    if (input.isNull()) return input;
    RemotePins normalized;
    const RemotePins pins = input.toPins();
    for (const RemotePin& pin : pins.pins) {
        if (normalized.pins.size() >= _maxPins) break;
        normalized.pins.append({std::clamp<qint64>(pin.gpio, 0, 255), trimToBytes(pin.name, _maxNameBytes), pin.type});
    }
    return FieldValue(normalized);
}
