#pragma once

#include "config/choice_entry.h"
#include "config/field_shape.h"

// A list of GPIO pins edited as one value (a RemotePins): at most `maxPins` entries, names of at
// most `maxNameBytes` UTF-8 bytes, a type from `pinTypes` each.
class PinListFieldShape : public FieldShape {
public:
    PinListFieldShape(FieldBase base, int maxPins, int maxNameBytes, ChoiceEntries pinTypes)
        : FieldShape(std::move(base)), _maxPins(maxPins), _maxNameBytes(maxNameBytes), _pinTypes(std::move(pinTypes)) {}
    static std::shared_ptr<const PinListFieldShape> make(FieldBase base, int maxPins, int maxNameBytes,
                                                         ChoiceEntries pinTypes) {
        return std::make_shared<const PinListFieldShape>(std::move(base), maxPins, maxNameBytes, std::move(pinTypes));
    }

    FieldKind kind() const override { return FieldKind::pinList; }
    int maxPins() const { return _maxPins; }
    int maxNameBytes() const { return _maxNameBytes; }
    const ChoiceEntries& pinTypes() const { return _pinTypes; }

    // The first maxPins entries, each with its GPIO held within 0..255 and its name cut to
    // maxNameBytes at a whole code point; types unchanged. Null stays null.
    FieldValue normalize(const FieldValue& input) const override;

private:
    int _maxPins;
    int _maxNameBytes;
    ChoiceEntries _pinTypes;
};
