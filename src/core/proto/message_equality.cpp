#include "core/proto/message_equality.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <QByteArray>
#include <QHash>
#include <string>

namespace {

// A deterministic encoding: equal messages encode alike, and any difference in a field, in a
// field's presence or in the unknown fields shows in the bytes.
std::string _canonicalBytes(const google::protobuf::Message& message) {
    std::string bytes;
    {
        google::protobuf::io::StringOutputStream stream(&bytes);
        google::protobuf::io::CodedOutputStream coded(&stream);
        coded.SetSerializationDeterministic(true);
        message.SerializeToCodedStream(&coded);
    }
    return bytes;
}

}  // namespace

bool sameMessage(const google::protobuf::Message& a, const google::protobuf::Message& b) {
    if (&a == &b) {
        return true;
    }
    return a.GetDescriptor() == b.GetDescriptor() && _canonicalBytes(a) == _canonicalBytes(b);
}

size_t messageHash(const google::protobuf::Message& message, size_t seed) {
    const std::string bytes = _canonicalBytes(message);
    const size_t typeHash = qHash(QByteArrayView(message.GetDescriptor()->full_name()), seed);
    return qHash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), typeHash);
}
