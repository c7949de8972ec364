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

// Whether a parse put a value aside because its wire type does not fit the tag it came under, in
// the message or in any message inside it. The runtime keeps such a value as an unknown field; a
// varint under an enumeration field is no such value: it is a number the enumeration does not list.
bool hasMisplacedField(const google::protobuf::Message& message);

// Parses bytes into `message` (cleared first); false for a malformed wire form, see fromBuffer.
// The message is then left cleared.
bool parseInto(google::protobuf::Message& message, const char* data, qsizetype size);

// Parses bytes into a new message. A malformed wire form (a field cut off, a bad length or varint,
// a wire type that does not fit its tag) throws InvalidMessageError: the caller gets no message,
// not a partly filled one. Unknown tags and unlisted enumeration numbers are kept and written back.
template <typename T>
T fromBuffer(const QByteArray& bytes) {
    T message;
    if (!parseInto(message, bytes.constData(), bytes.size())) {
        throw InvalidMessageError(T::descriptor()->full_name(), bytes.size());
    }
    return message;
}

// The wire form of a message: every set field in tag order (also one that holds its default),
// then the unknown fields.
QByteArray writeToBuffer(const google::protobuf::Message& message);

// Drops what a parse kept aside under `tag` (an enumeration number the schema does not list).
// Call it when setting that field on a received message:
// otherwise the kept value is written after the new one, and a radio, which takes the last value
// of a field on the wire, would keep the old number and ignore the change.
void forgetRetainedField(google::protobuf::Message& message, int tag);
