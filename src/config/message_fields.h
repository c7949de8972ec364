#pragma once

// Reading and writing single fields of a received configuration section by their schema names.
//
// Reading gives what the radio holds: for an enumeration field, a number that the schema does
// not list but the parse kept aside is that number (the radio reads the last value on the wire).
//
// Writing changes the message only when the value differs from what reading gives, so that a
// section written back unedited keeps its exact bytes (fields left unset stay unset). A changed
// value is set and whatever the parse kept aside under the field's tag is dropped, so the new
// value is the one the radio reads. Out-of-range numbers are refused (std::invalid_argument);
// a name the message does not have is a programming error (std::logic_error).

#include <google/protobuf/message.h>

#include <QByteArray>
#include <QString>

namespace messagefield {

qint64 intOf(const google::protobuf::Message& message, const char* name);
bool boolOf(const google::protobuf::Message& message, const char* name);
double realOf(const google::protobuf::Message& message, const char* name);
QString textOf(const google::protobuf::Message& message, const char* name);
QByteArray bytesOf(const google::protobuf::Message& message, const char* name);

// Whole numbers and enumeration numbers. An enumeration number the schema does not list is
// refused unless it is what the field already holds.
void setInt(google::protobuf::Message& message, const char* name, qint64 value);
void setBool(google::protobuf::Message& message, const char* name, bool value);
void setReal(google::protobuf::Message& message, const char* name, double value);
void setText(google::protobuf::Message& message, const char* name, const QString& value);
void setBytes(google::protobuf::Message& message, const char* name, const QByteArray& value);

}  // namespace messagefield

#include "config/field_value.h"

#include <initializer_list>

// One value of a section that is one field of its message, with the same meaning.
struct MappedField {
    enum class Kind { boolean, integer, real, text };

    const char* key;    // key in the values map
    const char* field;  // field name in the schema
    Kind kind;
};
using MappedFields = std::initializer_list<MappedField>;

namespace messagefield {

// The values of the mapped fields, each under its key.
ValuesMap readAll(const google::protobuf::Message& message, MappedFields fields);
// Writes each mapped field from its key; a field whose key is missing or null keeps its value.
void writeAll(google::protobuf::Message& message, const ValuesMap& values, MappedFields fields);

}  // namespace messagefield

namespace messagefield {

// An enumeration number written only when the enumeration lists it; another number keeps what
// the field holds.
void setEnumIfKnown(google::protobuf::Message& message, const char* name, qint64 value);
// An enumeration number the enumeration does not list is written as `fallback`, unless it is
// what the field already holds (a number kept from the radio is written back as it came).
void setEnumOr(google::protobuf::Message& message, const char* name, qint64 value, qint64 fallback);

}  // namespace messagefield

namespace messagefield {

// The two rules above with the number taken from the values; a missing or null value keeps
// the field.
void writeEnumIfKnown(google::protobuf::Message& message, const char* name, const ValuesMap& values,
                      const QString& key);
void writeEnumOr(google::protobuf::Message& message, const char* name, const ValuesMap& values, const QString& key,
                 qint64 fallback);

}  // namespace messagefield
