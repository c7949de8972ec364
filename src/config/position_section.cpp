/*
 * Translates the node's position settings into editable values and back, with the flag word split
 * into one boolean per bit. The flag table drives read, fields, apply and flagBits alike, so a new
 * bit needs one row there; ordinary settings go through the mapped-field table. save builds the
 * whole section from the stored one plus the edits, while setFixed takes a separate path: it sends
 * its own admin message and, after a positive answer, updates the stored section itself.
 */
#include "config/position_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/int_field_shape.h"
#include "config/intervals.h"
#include "config/message_fields.h"
#include "config/section_shapes.h"
#include "core/async/future_outcome.h"
#include "core/proto/message_builders.h"
#include "store/app_database.h"

#include <QPointer>

#include <array>

namespace {

// One switch of the position flags. bit is the mask itself, not a shift count, and dependsOn is
// likewise the mask of another row, or 0.
struct Flag {
    int bit;
    const char* label;
    const char* help;  // null for none
    int dependsOn;     // 0: always shown
};

// Row order is display order, which is why the masks are not sorted; each dependent row follows
// the one it depends on. The ten masks are distinct powers of two from 1 to 512, so together they
// cover the low ten bits (1023) and no switch touches another's bit.
constexpr std::array<Flag, 10> _flags{{
    {1, "Высота", "Include an altitude value in position reports, when one is available.", 0},
    {2, "Высота над уровнем моря", nullptr, 1},
    {4, "Значение коррекции высоты", nullptr, 1},
    {32, "Количество спутников", nullptr, 0},
    {64, "Порядковый номер", nullptr, 0},
    {128, "Отметка времени", nullptr, 0},
    {512, "Направление транспорта", nullptr, 0},
    {256, "Скорость транспорта", nullptr, 0},
    {8, "DOP", "Include the dilution of precision value. PDOP is used by default.", 0},
    {16, "HDOP / VDOP", "If DOP is set, send separate HDOP and VDOP values instead of PDOP.", 8},
}};

// position_flags is missing here because it is spread over switches and written separately.
// fixed_position is missing too, so apply carries its stored value through, and it changes by way
// of setFixed.
constexpr MappedFields _positionFields{
    {"positionBroadcastSecs", "position_broadcast_secs", MappedField::Kind::integer},
    {"positionBroadcastSmartEnabled", "position_broadcast_smart_enabled", MappedField::Kind::boolean},
    {"broadcastSmartMinimumIntervalSecs", "broadcast_smart_minimum_interval_secs", MappedField::Kind::integer},
    {"broadcastSmartMinimumDistance", "broadcast_smart_minimum_distance", MappedField::Kind::integer},
    {"gpsMode", "gps_mode", MappedField::Kind::integer},
    {"gpsUpdateInterval", "gps_update_interval", MappedField::Kind::integer},
    {"rxGpio", "rx_gpio", MappedField::Kind::integer},
    {"txGpio", "tx_gpio", MappedField::Kind::integer},
    {"gpsEnGpio", "gps_en_gpio", MappedField::Kind::integer},
};

// 1 is the Enabled entry of the gpsMode choice below; with Disabled or Not Present the update
// interval and the GPS pins are hidden.
std::optional<bool> _gpsOn(const ValuesMap& v) { return intIn(v, QStringLiteral("gpsMode")) == 1; }

QString _metres(qint64 value) { return QString::number(value) + QStringLiteral(" м"); }

}  // namespace

QList<int> PositionSection::flagBits() {
    QList<int> bits;
    for (const Flag& f : _flags) bits << f.bit;
    return bits;
}

ValuesMap PositionSection::read(const durazodaze::Config_PositionConfig& position) {
    ValuesMap values = messagefield::readAll(position, _positionFields);
    const quint32 flags = position.position_flags();
    // Flags of 9 (8 + 1) give true for flag1 and flag8 and false for the other eight. Bits outside
    // the table get no key and do not show up in the values.
    for (const Flag& f : _flags) values.insert(flagKey(f.bit), (flags & quint32(f.bit)) != 0);
    return values;
}

FieldShapes PositionSection::fields() {
    const QString packet = QStringLiteral("Пакет позиции");
    const QString device = QStringLiteral("Устройство GPS");
    const QString advanced = QStringLiteral("Расширенное устройство GPS");
    ChoiceEntries distances;
    for (int m = 10; m <= 150; m += 5) distances.append({_metres(m), m});

    FieldShapes shapes;
    shapes << sectionshapes::intervals(
        {.key = QStringLiteral("positionBroadcastSecs"),
         .label = QStringLiteral("Период рассылки"),
         .help = QStringLiteral("Максимальное время между передачами позиции нодой."),
         .group = packet},
        {3600, 7200, 10800, 14400, 18000, 21600, 43200, 64800, 86400, 129600, 172800, 259200, Intervals::never});
    shapes << BoolFieldShape::make({.key = QStringLiteral("positionBroadcastSmartEnabled"),
                                    .label = QStringLiteral("Умное позиционирование"),
                                    .group = packet});
    shapes << sectionshapes::intervals(
        {.key = QStringLiteral("broadcastSmartMinimumIntervalSecs"),
         .label = QStringLiteral("Умный интервал"),
         .help =
             QStringLiteral("The shortest interval between position updates once the minimum distance has been met."),
         .group = packet,
         .visibleWhen = sectionshapes::whileOn(QStringLiteral("positionBroadcastSmartEnabled"))},
        {15, 30, 45, 60, 300, 600, 900, 1800, 3600});
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("broadcastSmartMinimumDistance"),
         .label = QStringLiteral("Минимальное расстояние"),
         .help = QStringLiteral("Минимальное расстояние для умной рассылки координаты."),
         .group = packet,
         .visibleWhen = sectionshapes::whileOn(QStringLiteral("positionBroadcastSmartEnabled"))},
        {.options = distances, .labelFor = &_metres});
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("gpsMode"),
         .label = QStringLiteral("Режим GPS (физическое оборудование)"),
         .group = device},
        {.options = {
             {QStringLiteral("Disabled"), 0}, {QStringLiteral("Enabled"), 1}, {QStringLiteral("Not Present"), 2}}});
    shapes << sectionshapes::intervals(
        {.key = QStringLiteral("gpsUpdateInterval"),
         .label = QStringLiteral("Интервал обновления"),
         .help = QStringLiteral("Как часто запрашивать координаты GPS (<10 секунд держит GPS включенным постоянно)."),
         .group = device,
         .visibleWhen = _gpsOn},
        {30, 60, 120, 300, 600, 900, 1800, 3600, 21600, 43200, 86400, Intervals::never});
    // The general note on optional fields has no field of its own, so it is put in front of the
    // first row's help. value_or covers a first row without help, should the table be reordered.
    bool first = true;
    for (const Flag& f : _flags) {
        std::optional<QString> help = f.help ? std::optional<QString>(QString::fromUtf8(f.help)) : std::nullopt;
        if (first) {
            help = QStringLiteral(
                       "Необязательные поля в сообщении о местоположении. Чем больше полей включено, тем "
                       "больше сообщение, а значит больше время передачи и риск потери пакетов.\n") +
                   help.value_or(QString());
            first = false;
        }
        FieldBase::Predicate shown;
        if (f.dependsOn != 0) {
            shown = sectionshapes::whileOn(flagKey(f.dependsOn));
        }
        shapes << BoolFieldShape::make({.key = flagKey(f.bit),
                                        .label = QString::fromUtf8(f.label),
                                        .help = help,
                                        .group = QStringLiteral("Флаги позиции"),
                                        .visibleWhen = shown});
    }
    shapes << IntFieldShape::make({.key = QStringLiteral("rxGpio"),
                                   .label = QStringLiteral("GPIO приема GPS"),
                                   .help = QStringLiteral("GPIO pin for GPS RX"),
                                   .group = advanced,
                                   .visibleWhen = _gpsOn},
                                  0, 255);
    shapes << IntFieldShape::make({.key = QStringLiteral("txGpio"),
                                   .label = QStringLiteral("GPIO передачи GPS"),
                                   .help = QStringLiteral("GPIO pin for GPS TX"),
                                   .group = advanced,
                                   .visibleWhen = _gpsOn},
                                  0, 255);
    shapes << IntFieldShape::make({.key = QStringLiteral("gpsEnGpio"),
                                   .label = QStringLiteral("GPS EN GPIO"),
                                   .help = QStringLiteral("GPIO pin for GPS enable"),
                                   .group = advanced,
                                   .visibleWhen = _gpsOn},
                                  0, 255);
    return shapes;
}

// Starts from the stored flag word and changes the bits one by one. With 1027 stored (1024 + 2 +
// 1) and flag1 false, flag2 true in the values, the result is 1026: 1024 has no row and survives.
// Visibility plays no part, so flag2 stays set although the switch it hangs on is off.
durazodaze::Config_PositionConfig PositionSection::apply(const durazodaze::Config_PositionConfig& position,
                                                         const ValuesMap& values) {
    quint32 flags = position.position_flags();
    for (const Flag& f : _flags) {
        const QString key = flagKey(f.bit);
        // A missing key means the bit is left as stored, so a partial set of values can be
        // applied.
        if (!values.contains(key)) continue;
        if (boolIn(values, key))
            flags |= quint32(f.bit);
        else
            flags &= ~quint32(f.bit);
    }
    durazodaze::Config_PositionConfig copy = position;
    messagefield::writeAll(copy, values, _positionFields);
    messagefield::setInt(copy, "position_flags", flags);
    return copy;
}

QFuture<bool> PositionSection::save(const AdminSettings& admin, AppDatabase& database,
                                    const durazodaze::Config_PositionConfig& position, const ValuesMap& values) {
    durazodaze::Config config;
    *config.mutable_position() = apply(position, values);
    return saveConfig(admin, database, name(), config);
}

// The change has its own admin messages, one to set and one to remove, so the section is not sent.
// The coordinates go out in the message and are not written to the stored section, which receives
// just the flag.
QFuture<bool> PositionSection::setFixed(const AdminSettings& admin, AppDatabase& database,
                                        const durazodaze::Config_PositionConfig& stored,
                                        const std::optional<durazodaze::Position>& position) {
    const durazodaze::AdminMessage message =
        position ? makeAdminMessage({.setFixedPosition = *position}) : makeAdminMessage({.removeFixedPosition = true});
    // Null if the database was destroyed before the answer came; the future then fails even though
    // the node has accepted the change.
    const QPointer<AppDatabase> db(&database);
    const bool fixed = position.has_value();
    // stored is captured by value because the caller's object may be gone when the answer comes.
    // The branches return futures themselves, hence the unwrap at the end.
    return admin.send(message)
        .then([db, stored, fixed](bool ok) {
            if (!ok) return readyFuture(false);
            if (!db) throw std::runtime_error("База нод закрыта до того, как раздел был сохранён");
            durazodaze::Config config;
            durazodaze::Config_PositionConfig* copy = config.mutable_position();
            *copy = stored;
            messagefield::setBool(*copy, "fixed_position", fixed);
            // The database as context makes the last step run in its thread and cancels the future
            // if it is destroyed first.
            return storeConfig(*db, name(), config).then(db.data(), [] { return true; });
        })
        .unwrap();
}
