#pragma once

// Table-driven checks of generated message and enum descriptions, and hex helpers for the
// wire-format tests of the configuration and telemetry messages.

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace schema_table {

enum class Label { optional, repeated, packed };

// One field as the program knows it: its tag, its lowerCamelCase name, its type (a scalar
// type name such as "uint32", or the full name of a message or enum type), its label and the
// lowerCamelCase name of its oneof (nullptr when it belongs to none).
struct FieldRow {
    int tag;
    const char* name;
    const char* type;
    Label label = Label::optional;
    const char* oneof = nullptr;
};

inline std::string lowerCamel(const std::string& snake) {
    std::string out;
    bool upper = false;
    for (const char c : snake) {
        if (c == '_') {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

inline std::string typeText(const google::protobuf::FieldDescriptor* field) {
    if (field->message_type() != nullptr) return field->message_type()->full_name();
    if (field->enum_type() != nullptr) return field->enum_type()->full_name();
    return field->type_name();
}

// Checks the message's full name and that it has exactly the fields of the table.
inline void expectFields(const google::protobuf::Descriptor* message, const std::string& fullName,
                         const std::vector<FieldRow>& rows) {
    ASSERT_NE(message, nullptr);
    SCOPED_TRACE(fullName);
    EXPECT_EQ(message->full_name(), fullName);
    EXPECT_EQ(message->field_count(), static_cast<int>(rows.size()));
    for (const FieldRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto* field = message->FindFieldByNumber(row.tag);
        ASSERT_NE(field, nullptr) << "no field with tag " << row.tag;
        EXPECT_EQ(field->json_name(), row.name);
        EXPECT_EQ(lowerCamel(field->name()), row.name);
        EXPECT_EQ(typeText(field), row.type);
        switch (row.label) {
            case Label::optional:
                EXPECT_EQ(field->label(), google::protobuf::FieldDescriptor::LABEL_OPTIONAL);
                break;
            case Label::repeated:
                EXPECT_TRUE(field->is_repeated());
                EXPECT_FALSE(field->is_packed());
                break;
            case Label::packed:
                EXPECT_TRUE(field->is_repeated());
                EXPECT_TRUE(field->is_packed());
                break;
        }
        const auto* oneof = field->containing_oneof();
        if (row.oneof == nullptr)
            EXPECT_EQ(oneof, nullptr);
        else if (oneof == nullptr)
            ADD_FAILURE() << "not in oneof " << row.oneof;
        else
            EXPECT_EQ(lowerCamel(oneof->name()), row.oneof);
    }
}

// Checks the enum's full name and its values in listed order, given as "NAME=number ...".
inline void expectEnum(const google::protobuf::EnumDescriptor* enumType, const std::string& fullName,
                       const std::string& values) {
    ASSERT_NE(enumType, nullptr);
    SCOPED_TRACE(fullName);
    EXPECT_EQ(enumType->full_name(), fullName);
    std::istringstream in(values);
    std::string item;
    int index = 0;
    while (in >> item) {
        const auto eq = item.find('=');
        ASSERT_NE(eq, std::string::npos) << item;
        ASSERT_LT(index, enumType->value_count()) << "missing " << item;
        const auto* value = enumType->value(index);
        EXPECT_EQ(value->name(), item.substr(0, eq));
        EXPECT_EQ(value->number(), std::stoi(item.substr(eq + 1)));
        ++index;
    }
    EXPECT_EQ(enumType->value_count(), index);
}

// "4A 00" -> the two bytes 0x4A 0x00; blanks are ignored.
inline std::string bytes(const std::string& hex) {
    std::string out;
    std::string digits;
    for (const char c : hex) {
        if (std::isxdigit(static_cast<unsigned char>(c)) != 0) digits += c;
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return out;
}

// The bytes as upper-case hex pairs separated by blanks, for readable failures.
inline std::string hex(const std::string& data) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : data) {
        const auto b = static_cast<unsigned char>(c);
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

template <typename Message>
std::string encode(const Message& message) {
    std::string out;
    EXPECT_TRUE(message.SerializeToString(&out));
    return hex(out);
}

}  // namespace schema_table
