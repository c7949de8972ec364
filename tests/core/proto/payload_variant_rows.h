#pragma once

// One table check for the section variants of Config and ModuleConfig: each member's position,
// name and text, and that position k is the oneof field with tag k + 1 and the AdminMessage
// request type numbered k.

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <QString>

#include <cstddef>

#include "core/proto/section_members.h"

namespace schema_table {

template <typename Member>
struct VariantRow {
    Member member;
    int position;
    const char* name;
    const char* adminType;  // nullptr for notSet
};

template <typename Member, std::size_t N>
void expectVariantRows(const VariantRow<Member> (&rows)[N], int count, const google::protobuf::OneofDescriptor* oneof,
                       const google::protobuf::EnumDescriptor* adminTypes, const QString& textPrefix) {
    ASSERT_EQ(N, static_cast<std::size_t>(count));
    EXPECT_EQ(adminTypes->value_count(), count - 1);
    for (const VariantRow<Member>& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<int>(row.member), row.position);
        EXPECT_EQ(variantName(row.member), QString::fromLatin1(row.name));
        EXPECT_EQ(variantText(row.member), textPrefix + QLatin1Char('.') + QLatin1String(row.name));
        if (row.adminType == nullptr) continue;
        EXPECT_EQ(oneof->field(row.position)->json_name(), row.name);
        EXPECT_EQ(oneof->field(row.position)->number(), row.position + 1);
        const auto* type = adminTypes->FindValueByNumber(row.position);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->name(), row.adminType);
    }
}

}  // namespace schema_table
