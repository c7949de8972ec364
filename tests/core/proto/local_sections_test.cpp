// Sections moved between the one-section envelopes and the device-profile containers by name.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/proto/local_sections.h"
#include "core/proto/message_equality.h"
#include "core/proto/section_members.h"
#include "wire_bytes.h"

using namespace protocol_test;
using namespace durazodaze;

// Covers addSection, which puts the one section of an envelope into a container, and sections,
// which splits a container back into envelopes. The same section may have different tags in the
// two message types, so pairing by number would put it in the wrong field; the tests look at the
// key byte as well as the accessors. The later tests check that content, presence and unlisted
// fields survive the move, also for a whole profile written to disk and read again.
TEST(LocalSections, securityGoesToItsOwnTagInTheContainer) {
    Config security;
    security.mutable_security()->set_serial_enabled(true);

    LocalConfig local;
    ASSERT_TRUE(addSection(local, security));
    EXPECT_TRUE(local.has_security());
    EXPECT_TRUE(local.security().serial_enabled());
    // Tag 9 in the container (tag 8 in Config, which is `version` here).
    EXPECT_EQ(writeToBuffer(local).at(0), char(0x4A));
    EXPECT_FALSE(local.has_version());
}

TEST(LocalSections, audioGoesToItsOwnTagInTheModuleContainer) {
    ModuleConfig audio;
    audio.mutable_audio()->set_ptt_pin(3);

    LocalModuleConfig local;
    ASSERT_TRUE(addSection(local, audio));
    EXPECT_TRUE(local.has_audio());
    EXPECT_FALSE(local.has_version());
    // 0x4A is tag 9, length-delimited (9 * 8 + 2 = 74). The envelope has audio under tag 8, key
    // 0x42, so a section copied by number would start with a different byte.
    EXPECT_EQ(writeToBuffer(local).at(0), char(0x4A));
    EXPECT_EQ(local.audio().ptt_pin(), 3u);
}

TEST(LocalSections, everyContainerSectionPairsByName) {
    // Every Config member but sessionkey and deviceUi, and every ModuleConfig member, reaches the
    // container and comes back as the same section.
    for (int position = 0; position < configPayloadVariantCount - 1; ++position) {
        // The enum value doubles as the position of the member in the oneof, which the assertion
        // on payloadVariant below confirms for each pass.
        const auto member = static_cast<Config_PayloadVariant>(position);
        SCOPED_TRACE(variantName(member).toStdString());
        Config section;
        const auto* field = Config::descriptor()->oneof_decl(0)->field(position);
        // Reflection makes the member present but empty, so the loop can reach each section
        // without naming its accessor.
        section.GetReflection()->MutableMessage(&section, field);
        ASSERT_EQ(payloadVariant(section), member);

        LocalConfig local;
        const bool paired = addSection(local, section);
        const bool expected = member != Config_PayloadVariant::sessionkey && member != Config_PayloadVariant::deviceUi;
        EXPECT_EQ(paired, expected);
        const auto back = sections(local);
        if (expected) {
            ASSERT_EQ(back.size(), 1u);
            EXPECT_EQ(payloadVariant(back[0]), member);
        } else {
            EXPECT_TRUE(back.empty());
            // A refused section must leave the container untouched, not even with an empty field,
            // which would take two bytes or more.
            EXPECT_EQ(local.ByteSizeLong(), 0u);
        }
    }
    // The count includes notSet, which has no field in the oneof, so the loop stops one short of
    // it: 18 - 1 = 17 sections.
    for (int position = 0; position < moduleConfigPayloadVariantCount - 1; ++position) {
        const auto member = static_cast<ModuleConfig_PayloadVariant>(position);
        SCOPED_TRACE(variantName(member).toStdString());
        ModuleConfig section;
        const auto* field = ModuleConfig::descriptor()->oneof_decl(0)->field(position);
        section.GetReflection()->MutableMessage(&section, field);
        ASSERT_EQ(payloadVariant(section), member);

        LocalModuleConfig local;
        EXPECT_TRUE(addSection(local, section));
        const auto back = sections(local);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(payloadVariant(back[0]), member);
    }
}

// The sections are set as lora, device, security, yet have to come out as device, lora, security.
TEST(LocalSections, splittingGivesOneEnvelopePerSetSectionInFieldOrder) {
    LocalConfig local;
    local.mutable_lora()->set_hop_limit(3);
    // Calling the mutable accessor is enough to make the section present, and an empty but present
    // section still gets its envelope.
    local.mutable_device();
    local.set_version(7);  // no section of that name
    local.mutable_security();

    const auto split = sections(local);
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(payloadVariant(split[0]), Config_PayloadVariant::device);
    EXPECT_EQ(payloadVariant(split[1]), Config_PayloadVariant::lora);
    EXPECT_EQ(split[1].lora().hop_limit(), 3u);
    EXPECT_EQ(payloadVariant(split[2]), Config_PayloadVariant::security);
    // Security travels as tag 8 in its envelope.
    EXPECT_EQ(hexOf(split[2]), dump("42 00"));

    LocalModuleConfig modules;
    modules.set_version(1);
    EXPECT_TRUE(sections(modules).empty());
    EXPECT_TRUE(sections(LocalConfig()).empty());
}

TEST(LocalSections, sectionContentAndRetainedFieldsTravelWhole) {
    // A LoRa section with a field the schema does not list (tag 200).
    const auto envelope = fromBuffer<Config>(bytesOf("32 05 40 03 C0 0C 01"));
    LocalConfig local;
    ASSERT_TRUE(addSection(local, envelope));
    const auto back = sections(local);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], envelope);
    EXPECT_EQ(hexOf(back[0]), dump("32 05 40 03 C0 0C 01"));
}

TEST(LocalSections, laterSectionOfTheSameNameReplacesTheEarlier) {
    Config first;
    first.mutable_lora()->set_hop_limit(1);
    Config second;
    second.mutable_lora()->set_tx_enabled(true);

    LocalConfig local;
    addSection(local, first);
    addSection(local, second);
    // A merge would have kept the hop limit of 1 from the first section. The replacement leaves it
    // unset.
    EXPECT_FALSE(local.lora().has_hop_limit());
    EXPECT_TRUE(local.lora().tx_enabled());
}

TEST(LocalSections, profileFileReadsBackEqualWithRetainedFields) {
    // A profile with a LoRa section and a field a newer writer added (tag 20).
    DeviceProfile profile;
    profile.set_long_name("Узел");
    profile.mutable_config()->mutable_lora()->set_hop_limit(3);
    profile.mutable_module_config()->mutable_mqtt()->set_enabled(false);
    // Appends a raw field after the encoded profile: A2 01 is tag 20, length-delimited (34 + 128 =
    // 162 = 20 * 8 + 2), then length 1 and the byte 78. Unknown fields are written last, so the
    // bytes can match exactly after reading.
    const QByteArray bytes = writeToBuffer(profile) + bytesOf("A2 01 01 78");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("profile.cfg"));
    {
        // The inner block destroys this QFile, which flushes and closes it, before the file is
        // opened again for reading.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto back = fromBuffer<DeviceProfile>(file.readAll());
    EXPECT_EQ(back, fromBuffer<DeviceProfile>(bytes));
    EXPECT_EQ(writeToBuffer(back), bytes);
    EXPECT_EQ(back.long_name(), "Узел");
    EXPECT_FALSE(back.module_config().mqtt().enabled());
    // enabled() gives false for an unset field too, so this check is the one that shows the stored
    // false came back.
    EXPECT_TRUE(back.module_config().mqtt().has_enabled());
}
