/*
 * Converts protocol messages to and from bytes, and is stricter on reading than the protobuf
 * runtime. parseInto lets the runtime parse first and then has hasMisplacedField search the result
 * for values the runtime set aside under a known tag. Either failure leaves the message cleared.
 */
#include "core/proto/wire.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/unknown_field_set.h>

#include <limits>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::UnknownField;

InvalidMessageError::InvalidMessageError(const std::string& messageType, qsizetype byteCount)
    : std::runtime_error("Invalid protocol message: " + messageType + " (" + std::to_string(byteCount) + " bytes)") {}

bool hasMisplacedField(const Message& message) {
    const google::protobuf::Descriptor* type = message.GetDescriptor();
    const google::protobuf::Reflection* reflection = message.GetReflection();
    const google::protobuf::UnknownFieldSet& unknown = reflection->GetUnknownFields(message);
    // An unknown field whose number the schema does list was set aside because its value did not
    // fit.
    for (int i = 0; i < unknown.field_count(); ++i) {
        const UnknownField& kept = unknown.field(i);
        const FieldDescriptor* field = type->FindFieldByNumber(kept.number());
        if (!field) continue;                                                          // a tag the schema does not list
        if (field->enum_type() && kept.type() == UnknownField::TYPE_VARINT) continue;  // an unlisted number
        return true;
    }
    for (int i = 0; i < type->field_count(); ++i) {
        const FieldDescriptor* field = type->field(i);
        if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
        if (field->is_repeated()) {
            const int count = reflection->FieldSize(message, field);
            // Unknown fields are kept per message, so each nested message has to be searched on
            // its own.
            for (int j = 0; j < count; ++j)
                if (hasMisplacedField(reflection->GetRepeatedMessage(message, field, j))) return true;
        } else if (reflection->HasField(message, field) && hasMisplacedField(reflection->GetMessage(message, field))) {
            return true;
        }
    }
    return false;
}

bool parseInto(Message& message, const char* data, qsizetype size) {
    if (size > std::numeric_limits<int>::max() || !message.ParseFromArray(data, static_cast<int>(size)) ||
        hasMisplacedField(message)) {
        message.Clear();
        return false;
    }
    return true;
}

QByteArray writeToBuffer(const Message& message) {
    const std::size_t size = message.ByteSizeLong();
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (size > 0) {
        message.SerializeWithCachedSizesToArray(reinterpret_cast<quint8*>(bytes.data()));
    }
    return bytes;
}

void forgetRetainedField(Message& message, int tag) {
    message.GetReflection()->MutableUnknownFields(&message)->DeleteByNumber(tag);
}
