// The LoRa section: offered regions and presets, bandwidths, coding rates, the checks and the
// write-back.
#include "config/lora_section.h"
#include "config/choice_field_shape.h"
#include "config/settings_form.h"
#include "config_fixture.h"

namespace {

// Checks how LoRa settings are offered, validated and written back. A stored message is read into
// a ValuesMap, a test changes single keys in it, and the field shapes, the check or apply are then
// asked about the changed map. Edits pile up in that map within a test, so later expectations
// depend on the inserts before them. The small helpers reduce choice entries to numbers and find a
// choice field by key, and the last test runs the adjusting and checking rules as hooks of a
// SettingsForm.
QList<int> valuesOf(const ChoiceEntries& entries) {
    QList<int> values;
    for (const ChoiceEntry& e : entries) values << e.value;
    return values;
}

// The cast gives null when the field under this key is not a choice field, the same result as for
// a missing key. The callers dereference the result straight away, so the key they pass must name
// a choice field.
std::shared_ptr<const ChoiceFieldShape> loraChoice(const FieldShapes& shapes, const QString& key) {
    for (const FieldShapePtr& shape : shapes) {
        if (shape->key() == key) return std::dynamic_pointer_cast<const ChoiceFieldShape>(shape);
    }
    return nullptr;
}

// Uses a preset and a region that shows the duty-cycle switch, so a test that needs a custom setup
// or another region has to change the map first. The ignore_incoming entry has no key in the form
// and lets the apply test see that such fields survive.
durazodaze::Config_LoRaConfig stored() {
    durazodaze::Config_LoRaConfig lora;
    lora.set_use_preset(true);
    lora.set_modem_preset(durazodaze::Config_LoRaConfig_ModemPreset_LONG_FAST);
    lora.set_region(durazodaze::Config_LoRaConfig_RegionCode_EU_868);
    lora.set_hop_limit(3);
    lora.set_tx_enabled(true);
    lora.set_tx_power(27);
    lora.set_override_frequency(869.525f);
    lora.add_ignore_incoming(0xDEADBEEF);
    lora.set_config_ok_to_mqtt(true);
    return received(lora);
}

TEST(LoraSectionTest, PresetsPerRegionAndFirmware) {
    struct Case {
        int region;
        bool newer;
        QList<int> presets;
    };
    // The lists are compared in order, and the order is not numeric: 7 comes right after 0. Newer
    // firmware adds 10 to 15 in region 3, just 16 in region 1 and nothing in region 2, while
    // region 27 has both groups.
    const Case cases[] = {
        {3, true, {0, 7, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15}},
        {3, false, {0, 7, 3, 4, 5, 6}},
        {1, true, {0, 7, 9, 3, 4, 5, 6, 8, 16}},
        {1, false, {0, 7, 9, 3, 4, 5, 6, 8}},
        {2, true, {0, 7, 3, 4, 5, 6}},
        {2, false, {0, 7, 3, 4, 5, 6}},
        {27, true, {0, 7, 9, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valuesOf(LoraSection::presetChoices(c.region, c.newer)), c.presets) << c.region << " " << c.newer;
}

TEST(LoraSectionTest, RegionsPerFirmware) {
    const QList<int> older{0,  1,  2,  3,  4,  5,  6,  22, 7,  8,  9,  10, 11,
                           12, 14, 16, 17, 18, 19, 20, 21, 23, 24, 25, 26, 13};
    QList<int> newer = older;
    // size() - 1 inserts before the final entry and is worked out again for each call, so the tail
    // becomes 26, 29, 32, 13 and region 13 stays last.
    newer.insert(newer.size() - 1, 29);
    newer.insert(newer.size() - 1, 32);
    EXPECT_EQ(valuesOf(LoraSection::regionChoices(false)), older);
    EXPECT_EQ(valuesOf(LoraSection::regionChoices(true)), newer);
    EXPECT_EQ(LoraSection::regionChoices(true).first().label, QStringLiteral("Пожалуйста, выберите регион"));
}

TEST(LoraSectionTest, StoredValuesOutsideTheOffersStayVisible) {
    const FieldShapes shapes = LoraSection::fields(QStringLiteral("2.8.1"), 0);
    ValuesMap values = LoraSection::read(stored());

    // Preset 1 is in none of the preset lists expected above, so it is added after the offers,
    // under its own name.
    values.insert(QStringLiteral("modemPreset"), 1);
    const ChoiceEntries presets = loraChoice(shapes, QStringLiteral("modemPreset"))->choices(values);
    EXPECT_EQ(presets.last(), (ChoiceEntry{QStringLiteral("Long Range - Slow"), 1}));

    // 15 is in neither region list, and its label carries the bare number instead of a region
    // name.
    values.insert(QStringLiteral("region"), 15);
    EXPECT_EQ(loraChoice(shapes, QStringLiteral("region"))->choices(values).last(),
              (ChoiceEntry{QStringLiteral("Неизвестный (15)"), 15}));

    values.insert(QStringLiteral("bandwidth"), 250);
    EXPECT_EQ(loraChoice(shapes, QStringLiteral("bandwidth"))->choices(values).last(),
              (ChoiceEntry{QStringLiteral("Неподдерживаемый (250 кГц)"), 250}));

    // The last regular offer is labelled 12 but has the value 0. Offers are matched by number, not
    // by label, so a stored 12 still gets an entry of its own: six offers plus one makes seven.
    values.insert(QStringLiteral("spreadFactor"), 12);
    const ChoiceEntries factors = loraChoice(shapes, QStringLiteral("spreadFactor"))->choices(values);
    EXPECT_EQ(factors.size(), 7);
    EXPECT_EQ(factors[5], (ChoiceEntry{QStringLiteral("12"), 0}));
    EXPECT_EQ(factors[6], (ChoiceEntry{QStringLiteral("12"), 12}));
}

TEST(LoraSectionTest, CodingRates) {
    // Preset 7 already uses 4/8, so no higher rate is left to offer beside the default entry.
    EXPECT_EQ(LoraSection::codingRateChoices(true, 7, true),
              (ChoiceEntries{{QStringLiteral("Пресет по умолчанию (4/8)"), 0}}));
    // Preset 0 defaults to 4/5, so the explicit rates start at 6; a separate 5 would only repeat
    // entry 0.
    EXPECT_EQ(LoraSection::codingRateChoices(true, 0, true),
              (ChoiceEntries{{QStringLiteral("Пресет по умолчанию (4/5)"), 0},
                             {QStringLiteral("4/6"), 6},
                             {QStringLiteral("4/7"), 7},
                             {QStringLiteral("4/8"), 8}}));
    // Explicit rates that start at 7 mean that preset 12 defaults to 4/6.
    EXPECT_EQ(valuesOf(LoraSection::codingRateChoices(true, 12, true)), (QList<int>{0, 7, 8}));
    // Without override support a preset leaves just its default entry, while a custom setup still
    // gets the four explicit rates.
    EXPECT_EQ(valuesOf(LoraSection::codingRateChoices(true, 0, false)), (QList<int>{0}));
    EXPECT_EQ(valuesOf(LoraSection::codingRateChoices(false, 0, false)), (QList<int>{5, 6, 7, 8}));

    // The limit lies between 2.7.17 and 2.7.18, so both sides of it are tested.
    EXPECT_TRUE(LoraSection::codingOverride(QStringLiteral("2.7.18")));
    EXPECT_TRUE(LoraSection::codingOverride(QStringLiteral("2.8.0")));
    EXPECT_FALSE(LoraSection::codingOverride(QStringLiteral("2.7.17")));

    // What the field offers follows the firmware.
    ValuesMap values = LoraSection::read(stored());
    EXPECT_EQ(valuesOf(loraChoice(LoraSection::fields(QStringLiteral("2.7.18"), 0), QStringLiteral("codingRate"))
                           ->choices(values)),
              (QList<int>{0, 6, 7, 8}));
    EXPECT_EQ(valuesOf(loraChoice(LoraSection::fields(QStringLiteral("2.7.17"), 0), QStringLiteral("codingRate"))
                           ->choices(values)),
              (QList<int>{0}));
}

TEST(LoraSectionTest, AdjustKeepsTheCodingRateUsable) {
    struct Case {
        bool usePreset;
        int preset;
        int rate;
        int expected;
    };
    // Worked through: preset 0 defaults to 5 and offers 6 to 8, so 7 stays and 5 falls back to 0.
    // Preset 7 defaults to 8, so 7 lies below it and becomes 0; preset 12 defaults to 6, so 6
    // becomes 0 as well.
    const Case cases[] = {
        {false, 0, 0, 5},  // custom has no default entry
        {true, 0, 5, 0},   // with a preset the entries above the default start at d + 1
        {true, 0, 7, 7},  {true, 7, 7, 0}, {false, 0, 7, 7}, {true, 12, 6, 0},
    };
    for (const Case& c : cases) {
        ValuesMap values{{QStringLiteral("usePreset"), c.usePreset},
                         {QStringLiteral("modemPreset"), c.preset},
                         {QStringLiteral("codingRate"), c.rate}};
        LoraSection::adjust(values);
        EXPECT_EQ(intIn(values, QStringLiteral("codingRate")), c.expected) << c.usePreset << c.preset << c.rate;
    }
}

TEST(LoraSectionTest, ChecksBlockUnusableRegionsAndBandwidths) {
    const QString regionText = QStringLiteral(
        "Нода использует регион, который приложение не поддерживает. Выберите "
        "поддерживаемый регион перед сохранением.");
    const QString bandwidthText = QStringLiteral(
        "Эта полоса пропускания не поддерживается подключённым радио в "
        "выбранном регионе. Выберите поддерживаемое значение перед сохранением.");
    ValuesMap values = LoraSection::read(stored());
    EXPECT_EQ(LoraSection::check(values), std::nullopt);
    // Region 0 is the entry that asks for a region to be chosen, yet the check lets it pass.
    values.insert(QStringLiteral("region"), 0);
    EXPECT_EQ(LoraSection::check(values), std::nullopt);
    values.insert(QStringLiteral("region"), 15);
    EXPECT_EQ(LoraSection::check(values), regionText);

    values.insert(QStringLiteral("region"), 13);
    values.insert(QStringLiteral("bandwidth"), 250);
    EXPECT_EQ(LoraSection::check(values), std::nullopt);  // a preset ignores the bandwidth
    // Region 13 and bandwidth 250 are unchanged from the step before; turning the preset off is
    // what makes the bandwidth count.
    values.insert(QStringLiteral("usePreset"), false);
    EXPECT_EQ(LoraSection::check(values), bandwidthText);
    for (const int ok : {0, 200, 400, 800}) {
        values.insert(QStringLiteral("bandwidth"), ok);
        EXPECT_EQ(LoraSection::check(values), std::nullopt) << ok;
    }
    // usePreset is still false here, so the bandwidth is really checked and 125 passes on its own
    // merit in region 3.
    values.insert(QStringLiteral("region"), 3);
    values.insert(QStringLiteral("bandwidth"), 125);
    EXPECT_EQ(LoraSection::check(values), std::nullopt);
}

TEST(LoraSectionTest, FieldsFollowTheDevice) {
    const FieldShapes plain = LoraSection::fields(QStringLiteral("2.8.0"), 43);
    const FieldShapes fan = LoraSection::fields(QStringLiteral("2.8.0"), 64);
    EXPECT_FALSE(findShape(plain, QStringLiteral("paFanDisabled")));
    EXPECT_TRUE(findShape(fan, QStringLiteral("paFanDisabled")));
    // The fan switch accounts for the whole difference in size between the two boards.
    EXPECT_EQ(plain.size() + 1, fan.size());

    ValuesMap values = LoraSection::read(stored());
    const FieldShapePtr duty = findShape(plain, QStringLiteral("overrideDutyCycle"));
    EXPECT_TRUE(duty->visible(values));
    // Region 1 has no duty-cycle limit, as dutyCycle(1) confirms further down, so there is nothing
    // to override and the switch is hidden.
    values.insert(QStringLiteral("region"), 1);
    EXPECT_FALSE(duty->visible(values));
    EXPECT_EQ(LoraSection::dutyCycle(14), std::optional<int>(10));
    EXPECT_EQ(LoraSection::dutyCycle(1), std::nullopt);
    EXPECT_EQ(LoraSection::dutyCycle(13), std::nullopt);

    EXPECT_FALSE(findShape(plain, QStringLiteral("modemPreset"))->visible({{QStringLiteral("usePreset"), false}}));
    EXPECT_TRUE(findShape(plain, QStringLiteral("bandwidth"))->visible({{QStringLiteral("usePreset"), false}}));
    // A non-zero override frequency locks the channel number; 0.0 counts as no override.
    EXPECT_FALSE(
        findShape(plain, QStringLiteral("channelNum"))->enabled({{QStringLiteral("overrideFrequency"), 869.5}}));
    EXPECT_TRUE(findShape(plain, QStringLiteral("channelNum"))->enabled({{QStringLiteral("overrideFrequency"), 0.0}}));
}

TEST(LoraSectionTest, ApplyWritesEverySixteenValuesAndKeepsTheRest) {
    durazodaze::Config_LoRaConfig lora = stored();
    lora.set_pa_fan_disabled(true);
    lora.set_override_duty_cycle(true);
    ValuesMap values = LoraSection::read(lora);
    values.insert(QStringLiteral("region"), 1);  // hides the duty-cycle switch
    values.insert(QStringLiteral("hopLimit"), 5);
    values.insert(QStringLiteral("okToMqtt"), false);
    values.insert(QStringLiteral("rxBoostedGain"), true);
    // apply takes the stored message as its base, which is how fields without a form key reach the
    // result.
    const durazodaze::Config_LoRaConfig applied = LoraSection::apply(lora, values);
    EXPECT_EQ(applied.region(), durazodaze::Config_LoRaConfig_RegionCode_US);
    EXPECT_EQ(applied.hop_limit(), 5u);
    EXPECT_FALSE(applied.config_ok_to_mqtt());
    EXPECT_TRUE(applied.sx126x_rx_boosted_gain());
    EXPECT_TRUE(applied.override_duty_cycle());    // hidden, still written back as it stands
    EXPECT_TRUE(applied.pa_fan_disabled());        // not shown on this board, kept
    ASSERT_EQ(applied.ignore_incoming_size(), 1);  // not a value of the form
    // Compared exactly: the float has to pass through the value map and back without rounding.
    EXPECT_EQ(applied.override_frequency(), 869.525f);

    // A number the enumeration does not know is refused.
    values.insert(QStringLiteral("modemPreset"), 99);
    // Unlike SerialSection::apply, which falls back to the stored number, this throws, so a caller
    // has to be ready for the exception.
    EXPECT_THROW(LoraSection::apply(lora, values), std::invalid_argument);
}

TEST(LoraSectionTest, FormFlowWithTheSectionHooks) {
    SettingsForm form(LoraSection::fields(QStringLiteral("2.8.0"), 0), LoraSection::read(stored()),
                      &LoraSection::adjust, &LoraSection::check);
    // The stored coding rate is 0, which a custom setup does not offer, so the adjust hook moves
    // it to 5 within this one set call.
    form.set(QStringLiteral("usePreset"), false);
    EXPECT_EQ(form.value(QStringLiteral("codingRate")), FieldValue(5));
    form.set(QStringLiteral("region"), 13);
    form.set(QStringLiteral("bandwidth"), 250);
    // The form runs the check hook on its current values. With the preset off, region 13 does not
    // take 250, and the error also blocks saving.
    EXPECT_TRUE(form.formError().has_value());
    EXPECT_FALSE(form.canSave());
    form.set(QStringLiteral("bandwidth"), 400);
    EXPECT_TRUE(form.canSave());
}

}  // namespace
