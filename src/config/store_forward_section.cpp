/*
 * Turns the stored store-and-forward settings into page values and back. read copies the message
 * into a map, fields describes the inputs that edit such a map, and apply lays the edited map over
 * the stored message. save wraps that result in a module config and hands it to saveModuleConfig.
 * No state is kept between the calls: what ties them together is the set of string keys, which
 * must be spelled alike in the table, the shapes and the predicates.
 */
#include "config/store_forward_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/int_field_shape.h"
#include "config/intervals.h"
#include "config/message_fields.h"
#include "config/section_shapes.h"
#include "config/text_field_shape.h"

namespace {

// A row ties a page key to a message field and its kind, for example historyReturnMax to
// history_return_max as an integer. read and apply share the table, so a new row works in both
// directions at once.
constexpr MappedFields _storeForwardFields{
    {"enabled", "enabled", MappedField::Kind::boolean},
    {"heartbeat", "heartbeat", MappedField::Kind::boolean},
    {"records", "records", MappedField::Kind::integer},
    {"historyReturnMax", "history_return_max", MappedField::Kind::integer},
    {"historyReturnWindow", "history_return_window", MappedField::Kind::integer},
    {"isServer", "is_server", MappedField::Kind::boolean},
};

}  // namespace

// Tests both switches because isServer keeps its own value in the map while the module is off and
// its switch is hidden.
bool StoreForwardSection::showServerNote(const ValuesMap& values) {
    return boolIn(values, QStringLiteral("enabled")) && boolIn(values, QStringLiteral("isServer"));
}

ValuesMap StoreForwardSection::read(const durazodaze::ModuleConfig_StoreForwardConfig& section) {
    return messagefield::readAll(section, _storeForwardFields);
}

FieldShapes StoreForwardSection::fields() {
    const QString settings = QStringLiteral("Настройки");
    // One predicate serves the five shapes below the main switch. The main switch itself carries
    // none, so the module can still be turned on from the page.
    const auto on = sectionshapes::whileOn(QStringLiteral("enabled"));
    FieldShapes shapes;
    shapes << BoolFieldShape::make({.key = QStringLiteral("enabled"),
                                    .label = QStringLiteral("Store & Forward включена"),
                                    .help = QStringLiteral("Включает модуль хранения и пересылки."),
                                    .group = QStringLiteral("Параметры")});
    shapes << BoolFieldShape::make({.key = QStringLiteral("heartbeat"),
                                    .label = QStringLiteral("Отправить сердцебиение"),
                                    .help = QStringLiteral("Отправить heartbeat для оповещения о присутствии сервера."),
                                    .group = settings,
                                    .visibleWhen = on});
    // The range starts at 0 because the help text gives 0 a meaning of its own; the two history
    // limits below do the same.
    shapes << IntFieldShape::make(
        {.key = QStringLiteral("records"),
         .label = QStringLiteral("Количество записей"),
         .help = QStringLiteral("Maximum number of messages to store. 0 uses three quarters of free PSRAM."),
         .group = settings,
         .visibleWhen = on},
        0, 1000000);
    shapes << IntFieldShape::make(
        {.key = QStringLiteral("historyReturnMax"),
         .label = QStringLiteral("Максимальное возвращение истории"),
         .help = QStringLiteral("Maximum number of stored messages returned per request. 0 uses 25."),
         .group = settings,
         .visibleWhen = on},
        0, 1000000);
    shapes << IntFieldShape::make(
        {.key = QStringLiteral("historyReturnWindow"),
         .label = QStringLiteral("Временное окно возврата истории"),
         .help = QStringLiteral("How far back, in minutes, stored messages are returned. 0 uses 240."),
         .group = settings,
         .visibleWhen = on},
        0, 1000000, QStringLiteral("мин"));
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("isServer"),
         .label = QStringLiteral("Сервер"),
         .help = QStringLiteral("Включить это устройство как сервер хранения и пересылки. Требуется устройство ESP32 с "
                                "PSRAM."),
         .group = QStringLiteral("Параметры сервера"),
         .visibleWhen = on});
    return shapes;
}

durazodaze::ModuleConfig_StoreForwardConfig StoreForwardSection::apply(
    const durazodaze::ModuleConfig_StoreForwardConfig& section, const ValuesMap& values) {
    // Starting from the stored message keeps the fields that have no row in the table.
    durazodaze::ModuleConfig_StoreForwardConfig copy = section;
    messagefield::writeAll(copy, values, _storeForwardFields);
    return copy;
}

QFuture<bool> StoreForwardSection::save(const AdminSettings& admin, AppDatabase& database,
                                        const durazodaze::ModuleConfig_StoreForwardConfig& section,
                                        const ValuesMap& values) {
    // The config starts empty and only its store_forward part is filled, so no other module's
    // settings travel with it.
    durazodaze::ModuleConfig config;
    *config.mutable_store_forward() = apply(section, values);
    return saveModuleConfig(admin, database, name(), config);
}
