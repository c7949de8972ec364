#pragma once

// Hex text for the wire-form tests: expected bytes are written as in a packet dump
// ("18 AC 9E 04") and compared as normalised text so that a failure shows both dumps.

#include <google/protobuf/message.h>

#include <QByteArray>
#include <memory>
#include <string>

#include "core/proto/wire.h"

namespace protocol_test {

// "18 AC 9E 04" as bytes; blanks and letter case do not matter.
inline QByteArray bytesOf(const std::string& hexText) {
    return QByteArray::fromHex(QByteArray::fromStdString(hexText));
}

// Bytes as lower-case hex pairs separated by blanks.
inline std::string hexOf(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

inline std::string hexOf(const google::protobuf::Message& message) { return hexOf(writeToBuffer(message)); }

// Normalises a hand-written dump to the form hexOf gives.
inline std::string dump(const std::string& hexText) { return hexOf(bytesOf(hexText)); }

// A new message of the same type as `prototype`, parsed from the dump; null when it does not parse.
inline std::unique_ptr<google::protobuf::Message> parsedLike(const google::protobuf::Message& prototype,
                                                             const std::string& hexText) {
    std::unique_ptr<google::protobuf::Message> message(prototype.New());
    const QByteArray bytes = bytesOf(hexText);
    if (!parseInto(*message, bytes.constData(), bytes.size())) {
        return nullptr;
    }
    return message;
}

}  // namespace protocol_test
