/*
 * Reads and writes single protobuf fields by name through reflection, and moves whole groups of
 * them between a message and a values map by means of a table. Setters first compare with the
 * stored value and leave an equal one untouched. An enumeration number that the schema lacks is
 * kept by the parse among the unknown fields; intOf() prefers it to the field itself, and a setter
 * that changes the value discards it. A wrong field name or type throws std::logic_error, while a
 * negative unsigned or unlisted enumeration value throws std::invalid_argument.
 */
#include "config/message_fields.h"

#include "core/proto/field_range.h"
#include "core/proto/wire.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/unknown_field_set.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace messagefield {

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// Repeated fields are refused here because the single-value reflection calls used below end the
// program on them instead of throwing.
const FieldDescriptor& _field(const Message& message, const char* name) {
    const FieldDescriptor* field = message.GetDescriptor()->FindFieldByName(name);
    if (field == nullptr || field->is_repeated())
        throw std::logic_error(message.GetTypeName() + " has no single field " + name);
    return *field;
}

// The last enumeration number kept aside under the field's tag by the parse.
std::optional<qint64> _retained(const Message& message, int tag) {
    const google::protobuf::UnknownFieldSet& unknown = message.GetReflection()->GetUnknownFields(message);
    std::optional<qint64> found;
    for (int i = 0; i < unknown.field_count(); ++i) {
        const google::protobuf::UnknownField& field = unknown.field(i);
        // A negative enumeration number is sent sign-extended to 64 bits. Cutting it to 32 bits
        // and reading it as signed restores it: all 64 bits set becomes -1. Later matches
        // overwrite earlier ones, as protobuf does for a single field that occurs twice.
        if (field.number() == tag && field.type() == google::protobuf::UnknownField::TYPE_VARINT)
            found = qint64(qint32(quint32(field.varint())));
    }
    return found;
}

// Always throws, but is not declared so; the returns that follow its calls are there for the
// compiler and are not reached.
void _wrongType(const FieldDescriptor& field, const char* wanted) {
    throw std::logic_error("field " + field.full_name() + " is not " + wanted);
}

// Done after a changed value was set: the value kept aside must not be written after it.
void _changed(Message& message, const FieldDescriptor& field) { forgetRetainedField(message, field.number()); }

}  // namespace

qint64 intOf(const Message& message, const char* name) {
    const FieldDescriptor& field = _field(message, name);
    const auto* reflection = message.GetReflection();
    switch (field.cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            return reflection->GetInt32(message, &field);
        case FieldDescriptor::CPPTYPE_UINT32:
            return reflection->GetUInt32(message, &field);
        case FieldDescriptor::CPPTYPE_INT64:
            return reflection->GetInt64(message, &field);
        case FieldDescriptor::CPPTYPE_UINT64:
            return qint64(reflection->GetUInt64(message, &field));
        case FieldDescriptor::CPPTYPE_ENUM:
            // Without this, a number unknown to the schema would read as the field's default, and
            // the form would show a setting the node does not have.
            if (const auto kept = _retained(message, field.number())) return *kept;
            return reflection->GetEnumValue(message, &field);
        default:
            _wrongType(field, "a number");
    }
    return 0;
}

bool boolOf(const Message& message, const char* name) {
    const FieldDescriptor& field = _field(message, name);
    if (field.cpp_type() != FieldDescriptor::CPPTYPE_BOOL) _wrongType(field, "a bool");
    return message.GetReflection()->GetBool(message, &field);
}

double realOf(const Message& message, const char* name) {
    const FieldDescriptor& field = _field(message, name);
    if (field.cpp_type() == FieldDescriptor::CPPTYPE_FLOAT) return message.GetReflection()->GetFloat(message, &field);
    if (field.cpp_type() == FieldDescriptor::CPPTYPE_DOUBLE) return message.GetReflection()->GetDouble(message, &field);
    _wrongType(field, "a real number");
    return 0;
}

QString textOf(const Message& message, const char* name) {
    const FieldDescriptor& field = _field(message, name);
    // Tests type() and not cpp_type(), since text and bytes fields share one C++ type and could
    // not be told apart by it.
    if (field.type() != FieldDescriptor::TYPE_STRING) _wrongType(field, "a text");
    return QString::fromStdString(message.GetReflection()->GetString(message, &field));
}

QByteArray bytesOf(const Message& message, const char* name) {
    const FieldDescriptor& field = _field(message, name);
    if (field.type() != FieldDescriptor::TYPE_BYTES) _wrongType(field, "bytes");
    return QByteArray::fromStdString(message.GetReflection()->GetString(message, &field));
}

void setInt(Message& message, const char* name, qint64 value) {
    // Must stay ahead of the checks below. A kept enumeration number that the schema lacks, say
    // 99, can then be read and written back unchanged; without this return the lookup would reject
    // it.
    if (intOf(message, name) == value) return;
    const FieldDescriptor& field = _field(message, name);
    const auto* reflection = message.GetReflection();
    switch (field.cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            reflection->SetInt32(&message, &field, checkedInt32(value));
            break;
        case FieldDescriptor::CPPTYPE_UINT32:
            reflection->SetUInt32(&message, &field, checkedUint32(value));
            break;
        case FieldDescriptor::CPPTYPE_INT64:
            reflection->SetInt64(&message, &field, value);
            break;
        case FieldDescriptor::CPPTYPE_UINT64:
            if (value < 0) throw std::invalid_argument("Отрицательное значение для поля " + field.name());
            reflection->SetUInt64(&message, &field, quint64(value));
            break;
        case FieldDescriptor::CPPTYPE_ENUM:
            // The range test guards the cast: 4294967297 cut to int would become 1 and could pass
            // as a listed number.
            if (value < INT32_MIN || value > INT32_MAX || field.enum_type()->FindValueByNumber(int(value)) == nullptr)
                throw std::invalid_argument("Значение " + std::to_string(value) + " не поддерживается для поля " +
                                            field.name());
            reflection->SetEnumValue(&message, &field, int(value));
            break;
        default:
            _wrongType(field, "a number");
    }
    // If the kept number stayed, intOf() would go on returning it instead of the value just set.
    _changed(message, field);
}

void setBool(Message& message, const char* name, bool value) {
    if (boolOf(message, name) == value) return;
    const FieldDescriptor& field = _field(message, name);
    message.GetReflection()->SetBool(&message, &field, value);
    _changed(message, field);
}

void setReal(Message& message, const char* name, double value) {
    const FieldDescriptor& field = _field(message, name);
    const auto* reflection = message.GetReflection();
    if (field.cpp_type() == FieldDescriptor::CPPTYPE_FLOAT) {
        const float stored = reflection->GetFloat(message, &field);
        // Compared as float, the precision that is stored. A decimal such as 869.525 has no exact
        // float form, so against the double it would look changed on each save.
        const float wanted = checkedFloat(value);
        // NaN is not equal to itself, so two NaNs need their own test to count as unchanged.
        if (stored == wanted || (std::isnan(stored) && std::isnan(wanted))) return;
        reflection->SetFloat(&message, &field, wanted);
    } else {
        // realOf() throws for a field that is neither float nor double, which leaves double as the
        // one type that reaches SetDouble.
        const double stored = realOf(message, name);
        if (stored == value || (std::isnan(stored) && std::isnan(value))) return;
        reflection->SetDouble(&message, &field, value);
    }
    _changed(message, field);
}

void setText(Message& message, const char* name, const QString& value) {
    if (textOf(message, name) == value) return;
    const FieldDescriptor& field = _field(message, name);
    message.GetReflection()->SetString(&message, &field, value.toStdString());
    _changed(message, field);
}

void setBytes(Message& message, const char* name, const QByteArray& value) {
    if (bytesOf(message, name) == value) return;
    const FieldDescriptor& field = _field(message, name);
    message.GetReflection()->SetString(&message, &field, value.toStdString());
    _changed(message, field);
}

}  // namespace messagefield

namespace messagefield {

// Each key of the table gets a value: a field not set in the message is entered with its protobuf
// default, not left out.
ValuesMap readAll(const google::protobuf::Message& message, MappedFields fields) {
    ValuesMap values;
    for (const MappedField& f : fields) {
        const QString key = QString::fromLatin1(f.key);
        switch (f.kind) {
            case MappedField::Kind::boolean:
                values.insert(key, boolOf(message, f.field));
                break;
            case MappedField::Kind::integer:
                values.insert(key, intOf(message, f.field));
                break;
            case MappedField::Kind::real:
                values.insert(key, realOf(message, f.field));
                break;
            case MappedField::Kind::text:
                values.insert(key, textOf(message, f.field));
                break;
        }
    }
    return values;
}

// Fields are written one by one in table order, and a throw leaves the earlier ones changed. A
// caller that needs all or nothing passes a copy, as LoraSection::apply does.
void writeAll(google::protobuf::Message& message, const ValuesMap& values, MappedFields fields) {
    for (const MappedField& f : fields) {
        const QString key = QString::fromLatin1(f.key);
        // A key that is missing or null means "leave as it is", so a partial map changes just the
        // fields it names.
        if (values.value(key).isNull()) continue;
        switch (f.kind) {
            case MappedField::Kind::boolean:
                setBool(message, f.field, boolIn(values, key));
                break;
            case MappedField::Kind::integer:
                setInt(message, f.field, intIn(values, key));
                break;
            case MappedField::Kind::real:
                setReal(message, f.field, realIn(values, key));
                break;
            case MappedField::Kind::text:
                setText(message, f.field, textIn(values, key));
                break;
        }
    }
}

}  // namespace messagefield

namespace messagefield {

namespace {

// Asks the schema alone and ignores what the message holds, so a kept unknown number counts as not
// listed. A field that is absent or not an enumeration throws, whatever the value.
bool _listed(const google::protobuf::Message& message, const char* name, qint64 value) {
    const google::protobuf::FieldDescriptor* field = message.GetDescriptor()->FindFieldByName(name);
    if (field == nullptr || field->enum_type() == nullptr)
        throw std::logic_error(message.GetTypeName() + " has no enumeration field " + name);
    return value >= INT32_MIN && value <= INT32_MAX && field->enum_type()->FindValueByNumber(int(value)) != nullptr;
}

}  // namespace

// An unlisted number is dropped silently and the field keeps its value, where setInt() would throw
// unless the number were already stored.
void setEnumIfKnown(google::protobuf::Message& message, const char* name, qint64 value) {
    if (_listed(message, name, value)) setInt(message, name, value);
}

void setEnumOr(google::protobuf::Message& message, const char* name, qint64 value, qint64 fallback) {
    // The second test spares an unlisted number the message already holds. If it holds 99, writing
    // 99 changes nothing, while writing 98 stores the fallback. The fallback should be a listed
    // number, because setInt() throws for an unlisted one that is not already stored.
    if (_listed(message, name, value) || intOf(message, name) == value)
        setInt(message, name, value);
    else
        setInt(message, name, fallback);
}

}  // namespace messagefield

namespace messagefield {

void writeEnumIfKnown(google::protobuf::Message& message, const char* name, const ValuesMap& values,
                      const QString& key) {
    // A missing or null key leaves the field alone, as in writeAll().
    if (!values.value(key).isNull()) setEnumIfKnown(message, name, values.value(key).toInt());
}

void writeEnumOr(google::protobuf::Message& message, const char* name, const ValuesMap& values, const QString& key,
                 qint64 fallback) {
    // The fallback replaces an unlisted number, not a missing one: without a value under the key
    // nothing is written.
    if (!values.value(key).isNull()) setEnumOr(message, name, values.value(key).toInt(), fallback);
}

}  // namespace messagefield
