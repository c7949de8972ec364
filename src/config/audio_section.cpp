/*
 * Maps the audio module's settings to form values and back. The switch and the pins go through a
 * shared table, while the bit rate is handled by hand in both read() and apply(), because as an
 * enumeration it is written under a stricter rule. fields() ties the visibility of the bit rate
 * and the pins to the Codec2 switch. save() builds the new message with apply() and passes it on
 * inside a ModuleConfig.
 */
#include "config/audio_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/int_field_shape.h"
#include "config/intervals.h"
#include "config/message_fields.h"
#include "config/section_shapes.h"
#include "config/text_field_shape.h"

namespace {

// The bit rate has no row here; adding one would write it a second time without the check that
// apply() makes.
constexpr MappedFields _audioFields{
    {"codec2Enabled", "codec2_enabled", MappedField::Kind::boolean},
    {"pttPin", "ptt_pin", MappedField::Kind::integer},
    {"i2sWs", "i2s_ws", MappedField::Kind::integer},
    {"i2sSd", "i2s_sd", MappedField::Kind::integer},
    {"i2sDin", "i2s_din", MappedField::Kind::integer},
    {"i2sSck", "i2s_sck", MappedField::Kind::integer},
};

}  // namespace

ValuesMap AudioSection::read(const durazodaze::ModuleConfig_AudioConfig& section) {
    ValuesMap values = messagefield::readAll(section, _audioFields);
    // Read as a plain number so that it can be matched with the option numbers in fields().
    values.insert(QStringLiteral("bitrate"), messagefield::intOf(section, "bitrate"));
    return values;
}

FieldShapes AudioSection::fields() {
    // One condition shared by the bit rate and all five pins, so they appear and disappear
    // together.
    const auto codec = sectionshapes::whileOn(QStringLiteral("codec2Enabled"));
    const QString gpio = QStringLiteral("GPIO Configuration");
    // The help text is optional because only the PTT pin has one; the I2S pins leave it unset.
    const auto pin = [&](const char* key, const char* label, std::optional<QString> help = std::nullopt) {
        return IntFieldShape::make({.key = QString::fromLatin1(key),
                                    .label = QString::fromUtf8(label),
                                    .help = std::move(help),
                                    .group = gpio,
                                    .visibleWhen = codec},
                                   0, 255);
    };
    FieldShapes shapes;
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("codec2Enabled"),
         .label = QStringLiteral("CODEC 2 включен"),
         .help = QStringLiteral("Включить кодирование/декодирование звука Codec2 для голосовой связи по mesh-сети."),
         .group = QStringLiteral("Параметры")});
    // The numbers are the values stored in the message, not positions in the list: 1200 bps is 6,
    // but the next entry, 700C, is 9. Renumbering them in sequence would select other bit rates.
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("bitrate"),
         .label = QStringLiteral("Частота дискретизации CODEC2"),
         .help = QStringLiteral("Используемая скорость передачи Codec2. Частота дискретизации всегда 8 кГц. Более "
                                "низкие скорости используют меньше полосы пропускания, но снижают качество звука."),
         .group = QStringLiteral("Codec2 Settings"),
         .visibleWhen = codec},
        {.options = {{QStringLiteral("Default"), 0},
                     {QStringLiteral("3200 bps"), 1},
                     {QStringLiteral("2400 bps"), 2},
                     {QStringLiteral("1600 bps"), 3},
                     {QStringLiteral("1400 bps"), 4},
                     {QStringLiteral("1300 bps"), 5},
                     {QStringLiteral("1200 bps"), 6},
                     {QStringLiteral("700C bps"), 9},
                     {QStringLiteral("450 bps"), 10}}});
    shapes << pin("pttPin", "Контакт PTT", QStringLiteral("Push-to-talk GPIO pin number."));
    shapes << pin("i2sWs", "I2S WS");
    shapes << pin("i2sSd", "I2S SD");
    shapes << pin("i2sDin", "I2S DIN");
    shapes << pin("i2sSck", "I2S SCK");
    return shapes;
}

durazodaze::ModuleConfig_AudioConfig AudioSection::apply(const durazodaze::ModuleConfig_AudioConfig& section,
                                                         const ValuesMap& values) {
    durazodaze::ModuleConfig_AudioConfig copy = section;
    messagefield::writeAll(copy, values, _audioFields);
    // The stored rate survives an unknown number because the copy began as the stored section:
    // with 3 stored and 99 in the map, the message still holds 3.
    messagefield::writeEnumIfKnown(copy, "bitrate", values, QStringLiteral("bitrate"));
    return copy;
}

QFuture<bool> AudioSection::save(const AdminSettings& admin, AppDatabase& database,
                                 const durazodaze::ModuleConfig_AudioConfig& section, const ValuesMap& values) {
    durazodaze::ModuleConfig config;
    *config.mutable_audio() = apply(section, values);
    return saveModuleConfig(admin, database, name(), config);
}
