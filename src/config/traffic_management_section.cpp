/*
 * Presents five numbers of the traffic management message as a main switch and four feature
 * switches with their settings. The switches live only in the value map: read derives them from
 * the numbers, where zero means off, and adjust turns them back into numbers by zeroing what is
 * off and filling in defaults for what is on. apply runs adjust before it writes, so the stored
 * message follows the switches. check covers the one case that adjust cannot settle by itself, a
 * rate limit without a packet count.
 */
#include "config/traffic_management_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/firmware_version.h"
#include "config/int_field_shape.h"
#include "config/intervals.h"
#include "config/message_fields.h"
#include "config/section_shapes.h"
#include "config/text_field_shape.h"

namespace {

// These five fields are what read takes from the message and apply writes to it. The switch keys
// have no row here because they are not stored.
constexpr MappedFields _numbers{
    {"positionMinIntervalSecs", "position_min_interval_secs", MappedField::Kind::integer},
    {"nodeinfoDirectResponseMaxHops", "nodeinfo_direct_response_max_hops", MappedField::Kind::integer},
    {"rateLimitWindowSecs", "rate_limit_window_secs", MappedField::Kind::integer},
    {"rateLimitMaxPackets", "rate_limit_max_packets", MappedField::Kind::integer},
    {"unknownPacketThreshold", "unknown_packet_threshold", MappedField::Kind::integer},
};

// Pairs a switch of the page with the number that stands for it in the message.
struct Feature {
    const char* toggle;
    const char* number;
    // Filled in when the switch is on and the number is still 0. It must not be 0 itself, or the
    // feature would read back as off.
    qint64 defaultNumber;
};

// rateLimitMaxPackets has no row, as the rate limit is already represented by its window; adjust
// and check deal with the packet count separately.
constexpr Feature _features[] = {
    {"positionDedup", "positionMinIntervalSecs", 18000},
    {"nodeinfoDirect", "nodeinfoDirectResponseMaxHops", 1},
    {"rateLimit", "rateLimitWindowSecs", 60},
    {"dropUnknown", "unknownPacketThreshold", 10},
};

QString _k(const char* key) { return QString::fromLatin1(key); }

FieldBase::Predicate _main() { return sectionshapes::whileOn(QStringLiteral("on")); }

// A feature's inputs need both the main switch and their own. The key is captured as a QString of
// its own, so the predicate does not depend on the pointer after this call.
FieldBase::Predicate _shown(const char* toggle) {
    return [key = _k(toggle)](const ValuesMap& v) -> std::optional<bool> {
        return boolIn(v, QStringLiteral("on")) && boolIn(v, key);
    };
}

}  // namespace

bool TrafficManagementSection::supported(const QString& firmware) { return firmwareAtLeast(firmware, 8); }

ValuesMap TrafficManagementSection::read(const durazodaze::ModuleConfig_TrafficManagementConfig& section) {
    ValuesMap values = messagefield::readAll(section, _numbers);
    // The main switch counts as on if one of the five numbers is not zero. The packet count is
    // among them: a window of 0 with 50 packets gives on as true but rateLimit as false.
    bool any = false;
    for (const MappedField& f : _numbers) any = any || intIn(values, _k(f.key)) != 0;
    values.insert(QStringLiteral("on"), any);
    // A stored position interval of 300 turns positionDedup on, an interval of 0 turns it off.
    for (const Feature& f : _features) values.insert(_k(f.toggle), intIn(values, _k(f.number)) != 0);
    return values;
}

FieldShapes TrafficManagementSection::fields() {
    // Builds a feature switch that is shown only while the main switch is on. It has no default
    // here; read or adjust supplies its value.
    const auto toggle = [](const char* key, const char* label, const char* group) {
        return BoolFieldShape::make({.key = _k(key),
                                     .label = QString::fromUtf8(label),
                                     .group = QString::fromUtf8(group),
                                     .visibleWhen = _main()});
    };
    // These titles repeat the group texts given to the toggle calls below. The two must stay
    // equal, or a switch and its inputs would end up with different groups.
    const QString dedup = QStringLiteral("Удаление дубликатов позиций");
    const QString direct = QStringLiteral("Прямой ответ NodeInfo");
    const QString rate = QStringLiteral("Ограничение скорости");
    const QString unknown = QStringLiteral("Unknown Packet Handling");
    FieldShapes shapes;
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("on"), .label = QStringLiteral("Включен"), .group = QStringLiteral("Параметры")});
    shapes << toggle("positionDedup", "Удаление дубликатов позиций", "Удаление дубликатов позиций");
    // The choices start at 60 and leave out 0, since 0 is how the message says that the feature is
    // off.
    shapes << sectionshapes::intervals(
        {.key = QStringLiteral("positionMinIntervalSecs"),
         .label = QStringLiteral("Мин. интервал позиционирования (сек)"),
         .help = QStringLiteral("Positions from the same node arriving sooner than this are dropped."),
         .group = dedup,
         .visibleWhen = _shown("positionDedup")},
        {60, 300, 600, 900, 1800, 3600, 7200, 10800, 14400, 18000, 21600, 43200, 86400});
    shapes << toggle("nodeinfoDirect", "Прямой ответ NodeInfo", "Прямой ответ NodeInfo");
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("nodeinfoDirectResponseMaxHops"),
         .label = QStringLiteral("Макс кол-во хопов для прямых сообщений"),
         .help = QStringLiteral("Only answer requestors within this many hops."),
         .group = direct,
         .visibleWhen = _shown("nodeinfoDirect")},
        {.options = {{QStringLiteral("1"), 1}, {QStringLiteral("2"), 2}, {QStringLiteral("3"), 3}}});
    shapes << toggle("rateLimit", "Ограничение скорости", "Ограничение скорости");
    shapes << sectionshapes::intervals({.key = QStringLiteral("rateLimitWindowSecs"),
                                        .label = QStringLiteral("Окно ограничения скорости (сек.)"),
                                        .help = QStringLiteral("The time window packets are counted over."),
                                        .group = rate,
                                        .visibleWhen = _shown("rateLimit")},
                                       {10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600});
    // Unlike the threshold below, 0 is within the range here, because adjust leaves a packet count
    // of 0 for check to report.
    shapes << IntFieldShape::make({.key = QStringLiteral("rateLimitMaxPackets"),
                                   .label = QStringLiteral("Макс пакетов в окне"),
                                   .help = QStringLiteral("The most packets one node may send per window."),
                                   .group = rate,
                                   .visibleWhen = _shown("rateLimit")},
                                  0, 10000);
    shapes << toggle("dropUnknown", "Отбрасывать неизвестные пакеты", "Unknown Packet Handling");
    shapes << IntFieldShape::make({.key = QStringLiteral("unknownPacketThreshold"),
                                   .label = QStringLiteral("Порог передач неизвестных пакетов"),
                                   .help = QStringLiteral("How many per window before the sender is dropped."),
                                   .group = unknown,
                                   .visibleWhen = _shown("dropUnknown")},
                                  1, 10000);
    return shapes;
}

// Brings switches and numbers into agreement, in place. The order matters: the main switch first
// clears the feature switches, then these decide the numbers, and the packet count follows the
// window last. With on false, a positionDedup of true and an interval of 18000 become false and 0.
// A second run changes nothing more.
void TrafficManagementSection::adjust(ValuesMap& values) {
    if (!boolIn(values, QStringLiteral("on"))) {
        for (const Feature& f : _features) values.insert(_k(f.toggle), false);
    }
    for (const Feature& f : _features) {
        if (boolIn(values, _k(f.toggle))) {
            // A number already chosen is kept; only 0 is replaced. Turning on rateLimit with no
            // window gives 60, while a window of 300 stays 300.
            if (intIn(values, _k(f.number)) == 0) values.insert(_k(f.number), f.defaultNumber);
        } else {
            // Zero is the stored form of off, so the earlier number is given up: switching the
            // feature on again starts from its default.
            values.insert(_k(f.number), 0);
        }
    }
    // Runs after the loop, when the window is final. A leftover packet count would otherwise make
    // read report the main switch as on although the features are off.
    if (intIn(values, QStringLiteral("rateLimitWindowSecs")) == 0)
        values.insert(QStringLiteral("rateLimitMaxPackets"), 0);
}

// Looks at the packet count alone, because adjust supplies a missing window but has no default for
// the count. With rateLimit on and a count of 0 the user gets the message; with rateLimit off a
// count of 0 is accepted.
std::optional<QString> TrafficManagementSection::check(const ValuesMap& values) {
    if (boolIn(values, QStringLiteral("rateLimit")) && intIn(values, QStringLiteral("rateLimitMaxPackets")) == 0)
        return QStringLiteral("Для ограничения скорости задайте и окно, и число пакетов.");
    return std::nullopt;
}

durazodaze::ModuleConfig_TrafficManagementConfig TrafficManagementSection::apply(
    const durazodaze::ModuleConfig_TrafficManagementConfig& section, const ValuesMap& values) {
    // The caller's map is const, so the adjusting is done on a copy. Maps that were adjusted
    // before come out the same.
    ValuesMap adjusted = values;
    adjust(adjusted);
    // Fields outside the five numbers keep their stored values.
    durazodaze::ModuleConfig_TrafficManagementConfig copy = section;
    messagefield::writeAll(copy, adjusted, _numbers);
    return copy;
}

QFuture<bool> TrafficManagementSection::save(const AdminSettings& admin, AppDatabase& database,
                                             const durazodaze::ModuleConfig_TrafficManagementConfig& section,
                                             const ValuesMap& values) {
    // Just the traffic management part is filled in, from the adjusted numbers that apply returns.
    durazodaze::ModuleConfig config;
    *config.mutable_traffic_management() = apply(section, values);
    return saveModuleConfig(admin, database, name(), config);
}
