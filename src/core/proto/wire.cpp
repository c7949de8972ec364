#include "core/proto/wire.h"

#include <google/protobuf/unknown_field_set.h>

#include <limits>

InvalidMessageError::InvalidMessageError(const std::string& messageType, qsizetype byteCount)
    : std::runtime_error("Invalid protocol message: " + messageType + " (" + std::to_string(byteCount) + " bytes)") {}

QByteArray writeToBuffer(const google::protobuf::Message& message) {
    const std::size_t size = message.ByteSizeLong();
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (size > 0) {
        message.SerializeWithCachedSizesToArray(reinterpret_cast<quint8*>(bytes.data()));
    }
    return bytes;
}

void forgetRetainedField(google::protobuf::Message& message, int tag) {
    message.GetReflection()->MutableUnknownFields(&message)->DeleteByNumber(tag);
}
