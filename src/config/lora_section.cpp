/*
 * Converts the LoRa config message to a map of values and back, describes the form that edits the
 * map, and tells whether the result may be saved. read() and apply() share one table of keys and
 * message fields, so both cover the same settings. The shapes from fields() hold closures that
 * look at the current values, which lets the choices follow the region, the preset and the preset
 * switch. adjust() repairs a coding rate that no longer fits, and check() returns the text that
 * blocks a save. save() calls neither of these two; they are separate steps for its caller.
 */
#include "config/lora_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/double_field_shape.h"
#include "config/firmware_version.h"
#include "config/int_field_shape.h"
#include "config/message_fields.h"

#include <QSet>

#include <array>
#include <utility>

namespace {

// The code is the number kept in the config message. The label is UTF-8 in a plain char pointer,
// so it has to pass through _text() to become a QString.
struct Entry {
    int code;
    const char* label;
};

// In the order offered.
constexpr std::array<Entry, 37> _regions{{
    {0, "Пожалуйста, выберите регион"},
    {1, "Соединенные Штаты Америки"},
    {2, "European Union 433MHz"},
    {3, "European Union 868MHz"},
    {4, "China"},
    {5, "Япония"},
    {6, "Australia / New Zealand"},
    {22, "Australia / New Zealand 433MHz"},
    {7, "Корея"},
    {8, "Тайвань"},
    {9, "Россия"},
    {10, "India"},
    {11, "Новая Зеландия 865 МГц"},
    {12, "Таиланд"},
    {14, "Украина 433 Мгц"},
    {16, "Малайзия 433 МГц"},
    {17, "Малайзия 919 МГц"},
    {18, "Сингапур 923 МГц"},
    {19, "Филиппины 433 МГц"},
    {20, "Филиппины 868 МГц"},
    {21, "Филиппины 915 МГц"},
    {23, "Казахстан 433 МГц"},
    {24, "Казахстан 863 МГц"},
    {25, "Непал 865 МГц"},
    {26, "Brazil 902MHz"},
    {27, "ITU Region 1 / Amateur 2m"},
    {28, "ITU Region 2 / Amateur 2m"},
    {29, "European Union 866MHz"},
    {30, "European Union 874MHz"},
    {31, "European Union 917MHz"},
    {32, "European Union 868MHz (Narrow)"},
    {13, "2.4 GHz"},
    {33, "Регион МСЭ 3 / Любительский 2 м"},
    {34, "ITU Region 1 / Amateur 70cm"},
    {35, "ITU Region 2 / Amateur 70cm"},
    {36, "Регион МСЭ 3 / Любительский 70 см"},
    {37, "ITU Region 2 / Amateur 1.25m"},
}};

// Rows stand in display order, not by number. Code 2 has no row, so presetLabel(2) is empty and
// the form shows the bare number. The array size must match the rows: a larger one would add
// entries with code 0 and a null label.
constexpr std::array<Entry, 16> _presets{{
    {0, "Long Range - Fast"},
    {1, "Long Range - Slow"},
    {7, "Long Range - Moderate"},
    {9, "Long Range - Turbo"},
    {3, "Medium Range - Slow"},
    {4, "Medium Range - Fast"},
    {5, "Short Range - Slow"},
    {6, "Short Range - Fast"},
    {8, "Short Range - Turbo"},
    {10, "Lite - Fast"},
    {11, "Lite - Slow"},
    {12, "Narrow - Fast"},
    {13, "Narrow - Slow"},
    {14, "Tiny - Fast"},
    {15, "Tiny - Slow"},
    {16, "Medium Range - Turbo"},
}};

// The comparison is done in 64 bits, so a code too large for int matches nothing instead of being
// cut down to a listed number.
bool _in(qint64 code, std::initializer_list<int> set) {
    for (const int c : set) {
        if (c == code) return true;
    }
    return false;
}

// The European set below plus region 14. It decides both the value of dutyCycle() and whether the
// duty-cycle override is shown, so the two cannot disagree.
bool _dutyCycleRegion(qint64 r) { return _in(r, {2, 3, 14, 29, 30, 31, 32}); }
// In these regions presetChoices() leaves out the three turbo presets 8, 9 and 16.
bool _euRegion(qint64 r) { return _in(r, {2, 3, 29, 30, 31, 32}); }
// The regions where presets 10 to 15 can be offered: 3, 29 and 32 together with the whole amateur
// set. A new amateur region has to be added to both lists to get these presets.
bool _narrowRegion(qint64 r) { return _in(r, {3, 29, 32, 27, 28, 33, 34, 35, 36, 37}); }
// regionChoices() never offers these regions, although the table still has labels for them.
bool _amateurRegion(qint64 r) { return _in(r, {27, 28, 33, 34, 35, 36, 37}); }

// Boards with a power-amplifier fan.
const QSet<int>& _paFanHardware() {
    static const QSet<int> models{45, 64, 74, 122};
    return models;
}

// The one test for manual modem settings; the form, adjust() and check() all go through it and so
// agree on the mode.
bool _custom(const ValuesMap& values) { return !boolIn(values, QStringLiteral("usePreset")); }

QString _text(const char* utf8) { return QString::fromUtf8(utf8); }

// Each row gives the key in the values map, the field name in the message and the kind of value.
// The names are looked up by reflection at run time, so a misspelled name or a wrong kind compiles
// and then throws std::logic_error from read() or apply(). Keys and names may differ beyond their
// case style, as okToMqtt and config_ok_to_mqtt do.
constexpr MappedFields _loraFields{
    {"region", "region", MappedField::Kind::integer},
    {"usePreset", "use_preset", MappedField::Kind::boolean},
    {"modemPreset", "modem_preset", MappedField::Kind::integer},
    {"ignoreMqtt", "ignore_mqtt", MappedField::Kind::boolean},
    {"okToMqtt", "config_ok_to_mqtt", MappedField::Kind::boolean},
    {"txEnabled", "tx_enabled", MappedField::Kind::boolean},
    {"bandwidth", "bandwidth", MappedField::Kind::integer},
    {"spreadFactor", "spread_factor", MappedField::Kind::integer},
    {"codingRate", "coding_rate", MappedField::Kind::integer},
    {"hopLimit", "hop_limit", MappedField::Kind::integer},
    {"channelNum", "channel_num", MappedField::Kind::integer},
    {"rxBoostedGain", "sx126x_rx_boosted_gain", MappedField::Kind::boolean},
    {"overrideDutyCycle", "override_duty_cycle", MappedField::Kind::boolean},
    {"paFanDisabled", "pa_fan_disabled", MappedField::Kind::boolean},
    {"overrideFrequency", "override_frequency", MappedField::Kind::real},
    {"txPower", "tx_power", MappedField::Kind::integer},
};

}  // namespace

std::optional<int> LoraSection::dutyCycle(qint64 region) {
    return _dutyCycleRegion(region) ? std::optional<int>(10) : std::nullopt;
}

// Region 0 counts as known because it has a row, while 15 does not. Regions that are no longer
// offered, such as 30, are known too, so a node already set to one passes this test in check().
bool LoraSection::knownRegion(qint64 region) { return regionLabel(region).has_value(); }

std::optional<QString> LoraSection::regionLabel(qint64 region) {
    for (const Entry& e : _regions) {
        if (e.code == region) return _text(e.label);
    }
    return std::nullopt;
}

std::optional<QString> LoraSection::presetLabel(qint64 preset) {
    for (const Entry& e : _presets) {
        if (e.code == preset) return _text(e.label);
    }
    return std::nullopt;
}

// Drops 30, 31 and the seven amateur regions for all firmware, and 29 and 32 for older firmware.
// Of the 37 rows, 28 remain for newer firmware and 26 for older.
ChoiceEntries LoraSection::regionChoices(bool newer) {
    ChoiceEntries entries;
    for (const Entry& e : _regions) {
        if (e.code == 30 || e.code == 31 || _amateurRegion(e.code)) continue;
        if (!newer && (e.code == 29 || e.code == 32)) continue;
        entries.append({_text(e.label), e.code});
    }
    return entries;
}

// The filters add up. With newer firmware, region 3 loses 1, 8, 9 and 16 and keeps 10 to 15;
// region 9 keeps 8, 9 and 16 but loses 10 to 15. A region in neither set, such as 0, is treated
// like 9.
ChoiceEntries LoraSection::presetChoices(qint64 region, bool newer) {
    ChoiceEntries entries;
    for (const Entry& e : _presets) {
        const int p = e.code;
        // Never offered, yet presetLabel() still names it for a node that uses it.
        if (p == 1) continue;
        if (!newer && p >= 10 && p <= 16) continue;
        if (_euRegion(region) && (p == 8 || p == 9 || p == 16)) continue;
        // Ends at 15, unlike the firmware test above: preset 16 needs newer firmware but no narrow
        // region.
        if (!_narrowRegion(region) && p >= 10 && p <= 15) continue;
        entries.append({_text(e.label), p});
    }
    return entries;
}

ChoiceEntries LoraSection::bandwidthChoices(qint64 region) {
    if (region == 13) {
        return {{QStringLiteral("По умолчанию (812.5 кГц)"), 0},
                {QStringLiteral("203.125 кГц"), 200},
                {QStringLiteral("406.25 кГц"), 400},
                {QStringLiteral("812.5 кГц"), 800}};
    }
    return {{QStringLiteral("По умолчанию (250 кГц)"), 0},
            {QStringLiteral("31 кГц"), 31},
            {QStringLiteral("62 кГц"), 62},
            {QStringLiteral("125 кГц"), 125},
            {QStringLiteral("500 кГц"), 500}};
}

// Manual mode offers 5 to 8 and has no 0. With a preset, 0 means the preset's own rate, and the
// explicit rates start one above it. Preset 12 has the default 6, so it gives 0, 7 and 8 when
// higher rates are allowed; preset 7 has the default 8 and gives 0 alone.
ChoiceEntries LoraSection::codingRateChoices(bool usePreset, qint64 preset, bool higherAllowed) {
    ChoiceEntries entries;
    if (!usePreset) {
        for (int i = 5; i <= 8; ++i) entries.append({QStringLiteral("4/%1").arg(i), i});
        return entries;
    }
    const int d = _in(preset, {1, 7, 9}) ? 8 : _in(preset, {12, 13}) ? 6 : 5;
    entries.append({QStringLiteral("Пресет по умолчанию (4/%1)").arg(d), 0});
    if (higherAllowed) {
        for (int i = d + 1; i <= 8; ++i) entries.append({QStringLiteral("4/%1").arg(i), i});
    }
    return entries;
}

// The numbers are the parts after the leading 2 of the version: 8 for 2.8, and 7 with 18 for
// 2.7.18.
bool LoraSection::codingOverride(const QString& firmware) {
    return firmwareAtLeast(firmware, 8) || firmwareAtLeast(firmware, 7, 18);
}

ValuesMap LoraSection::read(const durazodaze::Config_LoRaConfig& lora) {
    return messagefield::readAll(lora, _loraFields);
}

// The firmware and hardware decisions are fixed when the list is built, whereas the closures are
// given the current values each time they are called. They capture by value because the shapes
// outlive this call.
FieldShapes LoraSection::fields(const QString& firmware, int hwModel) {
    const bool newer = firmwareAtLeast(firmware, 8);
    const bool raise = codingOverride(firmware);
    // These two conditions are opposites, so the form shows either the preset or the bandwidth and
    // spreading factor, never both.
    const auto usePreset = [](const ValuesMap& v) -> std::optional<bool> { return !_custom(v); };
    const auto custom = [](const ValuesMap& v) -> std::optional<bool> { return _custom(v); };
    const QString extra = QStringLiteral("Дополнительно");

    FieldShapes shapes;
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("region"),
         .label = QStringLiteral("Регион"),
         .help = QStringLiteral("Регион, в котором вы будете использовать ваше устройство"),
         .group = QStringLiteral("Параметры")},
        {.options = regionChoices(newer), .labelFor = [](qint64 code) {
             // Regions left out of the choices still get their name here, as 30 does; a code
             // without a row, such as 15, is shown as unknown with its number.
             return regionLabel(code).value_or(QStringLiteral("Неизвестный (%1)").arg(code));
         }});
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("usePreset"),
         .label = QStringLiteral("Использовать пресет"),
         .help = QStringLiteral("Использовать настройки пресета модема вместо ручного указания полосы пропускания, "
                                "коэффициента расширения и скорости кодирования"),
         .group = QStringLiteral("Параметры")});
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("modemPreset"),
         .label = QStringLiteral("Пресеты"),
         .help = QStringLiteral("Доступные пресеты модема, по умолчанию - Long Fast."),
         .group = QStringLiteral("Параметры"),
         .visibleWhen = usePreset},
        {.choicesFor = [newer](const ValuesMap& v) -> std::optional<ChoiceEntries> {
             // Depends on the region in the form and not on the one last saved, so a change of
             // region alters the presets offered straight away.
             return presetChoices(intIn(v, QStringLiteral("region")), newer);
         },
         .labelFor = [](qint64 code) { return presetLabel(code).value_or(QString::number(code)); }});
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("ignoreMqtt"),
         .label = QStringLiteral("Игнорировать MQTT"),
         .help = QStringLiteral("Ignore packets received over LoRa that travelled via MQTT anywhere on their path."),
         .group = extra});
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("okToMqtt"), .label = QStringLiteral("ОК для MQTT"), .group = extra});
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("txEnabled"),
         .label = QStringLiteral("Передача включена"),
         .help = QStringLiteral("Разрешить передачу по LoRa-радио. Отключай при горячей замене антенн или стендовых "
                                "испытаниях."),
         .group = extra});
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("bandwidth"),
         .label = QStringLiteral("Пропускная способность"),
         .group = extra,
         .visibleWhen = custom},
        {.choicesFor = [](const ValuesMap& v) -> std::optional<ChoiceEntries> {
             return bandwidthChoices(intIn(v, QStringLiteral("region")));
         },
         .labelFor = [](qint64 value) { return QStringLiteral("Неподдерживаемый (%1 кГц)").arg(value); }});
    ChoiceEntries factors;
    for (int i = 7; i <= 11; ++i) factors.append({QString::number(i), i});
    // Label and stored value differ here: 12 is written as 0. That is why it stands outside the
    // loop, where both are the same number.
    factors.append({QStringLiteral("12"), 0});
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("spreadFactor"),
         .label = QStringLiteral("Коэф. распространения"),
         .help = QStringLiteral("Количество чирпов на символ — 2 в степени этого значения."),
         .group = extra,
         .visibleWhen = custom},
        {.options = factors});
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("codingRate"),
         .label = QStringLiteral("Скорость кодирования"),
         .help = QStringLiteral("Добавляет коррекцию ошибок поверх пресета. Более высокая скорость кодирования "
                                "увеличивает длительность передачи каждого пакета и расходует больше рабочего цикла и "
                                "ресурсов канала."),
         .group = extra},
        {.choicesFor = [raise](const ValuesMap& v) -> std::optional<ChoiceEntries> {
            // Rebuilt from the preset and the mode, since the meaning of the first entry changes
            // with both.
            return codingRateChoices(!_custom(v), intIn(v, QStringLiteral("modemPreset")), raise);
        }});
    ChoiceEntries hops;
    for (int i = 1; i <= 7; ++i) hops.append({QString::number(i), i});
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("hopLimit"),
         .label = QStringLiteral("Количество прыжков"),
         .help = QStringLiteral("Задает максимальное количество прыжков, по умолчанию - 3. Увеличение количества также "
                                "увеличивает перегрузку и должно использоваться с осторожностью. Сообщения с 0 прыжков "
                                "не будут получать подтверждения."),
         .group = extra},
        {.options = hops});
    shapes << IntFieldShape::make(
        {.key = QStringLiteral("channelNum"),
         .label = QStringLiteral("Частотный слот"),
         .help = QStringLiteral("Рабочая частота вашей ноды рассчитывается на основе региона, настроек модема и этого "
                                "поля. При значении 0 интервал автоматически рассчитывается на основе названия "
                                "основного канала."),
         .group = extra,
         .enabledWhen = [](const ValuesMap& v) -> std::optional<bool> {
             // The slot can be edited only while no override frequency is entered, which is stored
             // as exactly 0.
             return realIn(v, QStringLiteral("overrideFrequency")) == 0.0;
         }},
        0, 1000);
    shapes << BoolFieldShape::make({.key = QStringLiteral("rxBoostedGain"),
                                    .label = QStringLiteral("Усиление приема"),
                                    .help = QStringLiteral("Enable RX boosted gain mode on SX126X based radios"),
                                    .group = extra});
    shapes << BoolFieldShape::make({.key = QStringLiteral("overrideDutyCycle"),
                                    .label = QStringLiteral("Переопределить рабочий цикл"),
                                    .group = extra,
                                    .visibleWhen = [](const ValuesMap& v) -> std::optional<bool> {
                                        // Hidden outside the duty-cycle regions. Hiding does not
                                        // clear the value: it stays in the map and apply() still
                                        // writes it.
                                        return _dutyCycleRegion(intIn(v, QStringLiteral("region")));
                                    }});
    // On other boards the field is absent from the form, but read() and apply() still carry its
    // value, so a save leaves it as it was.
    if (_paFanHardware().contains(hwModel)) {
        shapes << BoolFieldShape::make({.key = QStringLiteral("paFanDisabled"),
                                        .label = QStringLiteral("PA вентилятор выключен"),
                                        .group = extra});
    }
    shapes << DoubleFieldShape::make({.key = QStringLiteral("overrideFrequency"),
                                      .label = QStringLiteral("Переопределение частоты"),
                                      .group = extra},
                                     0.0, 3000.0, QStringLiteral("МГц"));
    shapes << IntFieldShape::make(
        {.key = QStringLiteral("txPower"),
         .label = QStringLiteral("Мощность передатчика"),
         .help = QStringLiteral("Мощность передачи радио. Оставь ноль, чтобы использовать максимально допустимый "
                                "уровень для региона — именно так следует поступать большинству радиоустройств."),
         .group = extra},
        0, 30, QStringLiteral("dBm"));
    return shapes;
}

// Call it after the mode or the preset has changed. Leaving a preset with rate 0 gives 5, the
// lowest manual rate; moving to preset 7 with rate 6 gives 0, the preset's default. A rate that
// fits the new state is kept.
void LoraSection::adjust(ValuesMap& values) {
    const bool preset = !_custom(values);
    // The firmware is not known here, so the widest list is used and a raised rate already in the
    // values is not reset.
    const ChoiceEntries allowed = codingRateChoices(preset, intIn(values, QStringLiteral("modemPreset")), true);
    const qint64 rate = intIn(values, QStringLiteral("codingRate"));
    for (const ChoiceEntry& entry : allowed) {
        if (entry.value == rate) return;
    }
    values.insert(QStringLiteral("codingRate"), preset ? 0 : 5);
}

// The region is tested first because the list of bandwidths depends on it. An empty result means
// the values may be saved.
std::optional<QString> LoraSection::check(const ValuesMap& values) {
    const qint64 region = intIn(values, QStringLiteral("region"));
    if (!knownRegion(region)) {
        return QStringLiteral(
            "Нода использует регион, который приложение не поддерживает. Выберите поддерживаемый "
            "регион перед сохранением.");
    }
    // With a preset the bandwidth is not looked at, so a leftover manual value cannot block the
    // save.
    if (_custom(values)) {
        const qint64 bandwidth = intIn(values, QStringLiteral("bandwidth"));
        bool offered = false;
        // A bandwidth picked earlier may not fit a new region: 125 is fine in region 3, but region
        // 13 accepts just 0, 200, 400 and 800.
        for (const ChoiceEntry& entry : bandwidthChoices(region)) offered = offered || entry.value == bandwidth;
        if (!offered) {
            return QStringLiteral(
                "Эта полоса пропускания не поддерживается подключённым радио в выбранном регионе. "
                "Выберите поддерживаемое значение перед сохранением.");
        }
    }
    return std::nullopt;
}

// Starts from a copy of the node's message so that fields outside the table survive the save. The
// original also stays intact when writeAll() throws halfway through.
durazodaze::Config_LoRaConfig LoraSection::apply(const durazodaze::Config_LoRaConfig& lora, const ValuesMap& values) {
    durazodaze::Config_LoRaConfig copy = lora;
    messagefield::writeAll(copy, values, _loraFields);
    return copy;
}

// apply() runs before there is a future, so an exception for an unsupported value is thrown
// straight to the caller and does not arrive through the returned future.
QFuture<bool> LoraSection::save(const AdminSettings& admin, AppDatabase& database,
                                const durazodaze::Config_LoRaConfig& lora, const ValuesMap& values) {
    durazodaze::Config config;
    *config.mutable_lora() = apply(lora, values);
    return saveConfig(admin, database, name(), config);
}
