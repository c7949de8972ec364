#pragma once

// Lookups on the generated protocol enumerations, by number and by name, through their
// descriptors. Every enumeration of the schema is closed: a number it does not list is no value.

#include <google/protobuf/generated_enum_reflection.h>

#include <QString>
#include <limits>
#include <optional>
#include <vector>

// The value with this number, or nothing when the enumeration lists no such number (negative
// numbers and numbers beyond 32 bits included).
template <typename E>
std::optional<E> valueOf(qint64 number) {
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    const auto* value = google::protobuf::GetEnumDescriptor<E>()->FindValueByNumber(static_cast<int>(number));
    if (value == nullptr) {
        return std::nullopt;
    }
    return static_cast<E>(value->number());
}

// The schema name of a value ("HELTEC_V3"); empty for a number the enumeration does not list.
template <typename E>
QString enumName(E value) {
    const auto* found = google::protobuf::GetEnumDescriptor<E>()->FindValueByNumber(static_cast<int>(value));
    return found == nullptr ? QString() : QString::fromStdString(found->name());
}

// Every value in the order the schema declares them (which is not always the order of numbers).
template <typename E>
std::vector<E> enumValues() {
    const auto* descriptor = google::protobuf::GetEnumDescriptor<E>();
    std::vector<E> values;
    values.reserve(static_cast<std::size_t>(descriptor->value_count()));
    for (int i = 0; i < descriptor->value_count(); ++i) {
        values.push_back(static_cast<E>(descriptor->value(i)->number()));
    }
    return values;
}
