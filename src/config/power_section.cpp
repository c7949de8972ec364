/*
 * Turns the node's power settings into editable values and back, and chooses the fields to offer
 * from the hardware model and role. Two settings use 0 for off, the battery shutdown delay and the
 * ADC multiplier; each is split into a switch and a value by read and joined again by apply, so
 * the two methods must change together. The other settings pass straight through the mapped-field
 * table. fields affects just what is displayed, so read and apply handle the same keys whatever
 * the model.
 */
#include "config/power_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/double_field_shape.h"
#include "config/int_field_shape.h"
#include "config/intervals.h"
#include "config/message_fields.h"
#include "config/section_shapes.h"

#include <QHash>

#include <cmath>

namespace {

// Written family by family but stored the other way round, model to family, so that a lookup is
// one hash access. The lambda fills the table once, on first use. insert replaces an existing
// entry, so a model listed under two families would end up in the later one.
const QHash<int, QString>& _families() {
    static const QHash<int, QString> table = [] {
        QHash<int, QString> t;
        const auto add = [&t](const char* family, std::initializer_list<int> models) {
            for (const int model : models) t.insert(model, QString::fromLatin1(family));
        };
        add("esp32", {1, 2, 3, 4, 5, 6, 8, 10, 11, 13, 14, 15, 17, 25, 39, 41, 42, 64});
        add("esp32-s3",
            {12, 16,  31,  43,  44,  48,  49,  50,  51,  52,  57,  58,  59,  61,  66,  67,  68,  70,  81,  90,
             97, 102, 103, 106, 107, 110, 112, 113, 114, 116, 122, 123, 124, 125, 129, 131, 134, 140, 141, 145});
        add("esp32-c3", {53});
        add("esp32-c6", {83, 111, 143});
        add("nrf52840", {7,   9,   18,  21,  22,  29,  33,  63,  69,  71,  84,  88,  89,  93,  94,  95,  96, 99,
                         100, 101, 105, 108, 109, 115, 117, 119, 120, 127, 128, 130, 133, 136, 139, 142, 144});
        add("rp2040", {26, 30, 47});
        add("portduino", {118, 121});
        return t;
    }();
    return table;
}

// Offered whole for the deep-sleep duration and filtered for the shutdown delay, so a change here
// reaches both fields.
const QList<qint64>& _longDurations() {
    static const QList<qint64> list{0,      1,
                                    2,      3,
                                    4,      5,
                                    8,      10,
                                    15,     20,
                                    30,     40,
                                    45,     60,
                                    80,     90,
                                    120,    300,
                                    600,    900,
                                    1800,   3600,
                                    7200,   10800,
                                    14400,  18000,
                                    21600,  43200,
                                    64800,  86400,
                                    129600, 172800,
                                    259200, Intervals::never};
    return list;
}

// Stands in for a stored 0 while the switch is off, and becomes the value written if the user
// turns the switch on without choosing another. It has to be one of the shutdown choices.
constexpr qint64 _defaultShutdownSecs = 1800;
// The lower end of the 2.0 to 6.0 range of its field, so the field can hold it.
constexpr double _defaultAdcMultiplier = 2.0;

// A multiplier that is not a number counts as no override. Read as "on", the field would hold a
// value it cannot show (its range normalises NaN to 2.0), and a save would send the radio either
// NaN again or a multiplier nobody chose. As "off" the page shows the default and a save writes
// 0.0, which the firmware takes as "use its own calibration".
bool _adcOn(double multiplier) { return multiplier != 0.0 && !std::isnan(multiplier); }

FieldShapePtr _intervalChoice(const QString& key, const QString& label, const QList<qint64>& seconds,
                              FieldBase::Predicate shown = {}) {
    return sectionshapes::intervals(
        {.key = key, .label = label, .group = QStringLiteral("Питание"), .visibleWhen = std::move(shown)}, seconds);
}

constexpr MappedFields _powerFields{
    {"isPowerSaving", "is_power_saving", MappedField::Kind::boolean},
    {"waitBluetoothSecs", "wait_bluetooth_secs", MappedField::Kind::integer},
    {"sdsSecs", "sds_secs", MappedField::Kind::integer},
    {"minWakeSecs", "min_wake_secs", MappedField::Kind::integer},
    {"deviceBatteryInaAddress", "device_battery_ina_address", MappedField::Kind::integer},
};

}  // namespace

// A model outside the table gives none, which fields turns into an empty name that matches no
// family.
std::optional<QString> PowerSection::family(int hwModel) {
    const auto found = _families().constFind(hwModel);
    if (found == _families().constEnd()) return std::nullopt;
    return *found;
}

ValuesMap PowerSection::read(const durazodaze::Config_PowerConfig& power) {
    ValuesMap values = messagefield::readAll(power, _powerFields);
    // A stored 600 gives shutdownOn true and 600; a stored 0 gives false and 1800, so turning the
    // switch on starts from a usable delay.
    const qint64 shutdown = power.on_battery_shutdown_after_secs();
    values.insert(QStringLiteral("shutdownOn"), shutdown != 0);
    values.insert(QStringLiteral("onBatteryShutdownAfterSecs"), shutdown == 0 ? _defaultShutdownSecs : shutdown);
    const double adc = power.adc_multiplier_override();
    values.insert(QStringLiteral("adcOn"), _adcOn(adc));
    values.insert(QStringLiteral("adcMultiplierOverride"), _adcOn(adc) ? adc : _defaultAdcMultiplier);
    return values;
}

FieldShapes PowerSection::fields(int hwModel, int role) {
    const QString f = family(hwModel).value_or(QString());
    // Model 7 (nrf52840) with role 5 gets the power-saving switch but no Bluetooth wait; model 53
    // (esp32-c3) gets the wait but neither power saving nor the ADC fields; model 1 (esp32) gets
    // all of them. An unknown model has all three conditions false and keeps the common fields.
    const bool esp = f == QLatin1String("esp32") || f == QLatin1String("esp32-s3");
    const bool anyEsp = esp || f == QLatin1String("esp32-c3") || f == QLatin1String("esp32-c6");
    const bool saving = esp || (f == QLatin1String("nrf52840") && (role == 5 || role == 6));
    const QString power = QStringLiteral("Питание");

    FieldShapes shapes;
    if (saving) {
        shapes << BoolFieldShape::make(
            {.key = QStringLiteral("isPowerSaving"),
             .label = QStringLiteral("Энергосбережение"),
             .help = QStringLiteral(
                 "Все устройства будут работать в режиме ожидания, насколько это возможно, в качестве трекера и "
                 "датчика также будет использоваться радиоприемник lora. Не используйте эту настройку, если вы "
                 "хотите использовать свое устройство с приложениями для телефона или устройство без "
                 "пользовательской кнопки."),
             .group = power});
    }
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("shutdownOn"),
         .label = QStringLiteral("Отключение при потере питания"),
         .help = QStringLiteral("How long after external power is removed before the device powers off. Zero to "
                                "disable."),
         .group = power});
    QList<qint64> shutdownChoices;
    // 0 is left out because the switch expresses off, and the never entry is dropped as well. What
    // remains runs from 30 seconds to 259200 (three days), including the 1800 default.
    for (const qint64 s : _longDurations()) {
        if (s >= 30 && s != Intervals::never) shutdownChoices << s;
    }
    shapes << _intervalChoice(QStringLiteral("onBatteryShutdownAfterSecs"),
                              QStringLiteral("Отключение при потере питания"), shutdownChoices,
                              sectionshapes::whileOn(QStringLiteral("shutdownOn")));
    if (anyEsp) {
        shapes << _intervalChoice(QStringLiteral("waitBluetoothSecs"),
                                  QStringLiteral("Длительность ожидания Bluetooth"),
                                  {0, 15, 30, 60, 120, 300, 600, 900});
    }
    shapes << _intervalChoice(QStringLiteral("sdsSecs"), QStringLiteral("Длительность супер-глубокого сна"),
                              _longDurations());
    shapes << _intervalChoice(QStringLiteral("minWakeSecs"), QStringLiteral("Минимальное время бодрствования"),
                              {0, 1, 5, 10, 15, 30, 60});
    // 0 to 127 is the range of 7-bit I2C addresses.
    shapes << IntFieldShape::make({.key = QStringLiteral("deviceBatteryInaAddress"),
                                   .label = QStringLiteral("I2C-адрес INA_2XX батареи"),
                                   .group = power},
                                  0, 127);
    if (esp) {
        shapes << BoolFieldShape::make({.key = QStringLiteral("adcOn"),
                                        .label = QStringLiteral("Переопределение АЦП"),
                                        .group = QStringLiteral("Батарея")});
        shapes << DoubleFieldShape::make({.key = QStringLiteral("adcMultiplierOverride"),
                                          .label = QStringLiteral("Переопределение АЦП"),
                                          .group = QStringLiteral("Батарея"),
                                          .visibleWhen = sectionshapes::whileOn(QStringLiteral("adcOn"))},
                                         2.0, 6.0);
    }
    return shapes;
}

durazodaze::Config_PowerConfig PowerSection::apply(const durazodaze::Config_PowerConfig& power,
                                                   const ValuesMap& values) {
    durazodaze::Config_PowerConfig copy = power;
    messagefield::writeAll(copy, values, _powerFields);
    // The mapped-field table leaves out the split pair, so it is joined here: true with 600 writes
    // 600, false writes 0 whatever delay the values still hold. Without the switch key the stored
    // delay stays, even if a delay is given.
    if (values.contains(QStringLiteral("shutdownOn"))) {
        messagefield::setInt(copy, "on_battery_shutdown_after_secs",
                             boolIn(values, QStringLiteral("shutdownOn"))
                                 ? intIn(values, QStringLiteral("onBatteryShutdownAfterSecs"))
                                 : 0);
    }
    // Same rule for the multiplier: true with 3.5 writes 3.5, false writes 0.0. read fills adcOn
    // whatever the model, so values taken from it reach this step even where fields does not offer
    // the switch.
    if (values.contains(QStringLiteral("adcOn"))) {
        messagefield::setReal(
            copy, "adc_multiplier_override",
            boolIn(values, QStringLiteral("adcOn")) ? realIn(values, QStringLiteral("adcMultiplierOverride")) : 0.0);
    }
    return copy;
}

QFuture<bool> PowerSection::save(const AdminSettings& admin, AppDatabase& database,
                                 const durazodaze::Config_PowerConfig& power, const ValuesMap& values) {
    durazodaze::Config config;
    *config.mutable_power() = apply(power, values);
    return saveConfig(admin, database, name(), config);
}
