#pragma once

// Reading and writing the wire form of protocol messages with Qt byte arrays.

#include <google/protobuf/message.h>

#include <QByteArray>
#include <stdexcept>
#include <string>

// Bytes that are not a valid wire form of the message that was asked for.
class InvalidMessageError : public std::runtime_error {
public:
    InvalidMessageError(const std::string& messageType, qsizetype byteCount);
};

// Parses bytes into a new message. A malformed wire form (a field cut off, a bad length or varint,
// a wire type that does not fit its tag) throws InvalidMessageError: the caller gets no message,
// not a partly filled one. Unknown tags and unlisted enumeration numbers are kept and written back.
template <typename T>
T fromBuffer(const QByteArray& bytes) {
    T message;
    if (!message.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size()))) {
        throw InvalidMessageError(T::descriptor()->full_name(), bytes.size());
    }
    return message;
}

// The wire form of a message: every set field in tag order (also one that holds its default),
// then the unknown fields.
QByteArray writeToBuffer(const google::protobuf::Message& message);

// Drops what a parse kept aside under `tag` (an enumeration number the schema does not list,
// a value with an unexpected wire type). Call it when setting that field on a received message:
// otherwise the kept value is written after the new one, and a radio, which takes the last value
// of a field on the wire, would keep the old number and ignore the change.
void forgetRetainedField(google::protobuf::Message& message, int tag);
