#pragma once

// Protocol messages as values: equal when they are of the same type and hold the same fields with
// the same presence, unknown fields included; a hash consistent with that equality.

#include <google/protobuf/message.h>

#include <QtGlobal>
#include <type_traits>

bool sameMessage(const google::protobuf::Message& a, const google::protobuf::Message& b);
size_t messageHash(const google::protobuf::Message& message, size_t seed = 0);

namespace durazodaze {

template <typename T>
requires std::is_base_of_v<google::protobuf::Message, T>
bool operator==(const T& a, const T& b) { return sameMessage(a, b); }

template <typename T>
requires std::is_base_of_v<google::protobuf::Message, T> size_t qHash(const T& message, size_t seed) {
    return messageHash(message, seed);
}

}  // namespace durazodaze
