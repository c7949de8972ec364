/*
 * Converts between the MQTT message held by the radio and a flat map of form values, and describes
 * the form that edits that map. read() fills the map from the message and its nested map-report
 * block, and fields() returns shapes whose visibility tests look at the current map. adjust() puts
 * the public credentials into the map while the address names the public server. apply() merges
 * the map into a copy of the received message, and save() wraps that copy and sends it on. Both
 * directions use the same two field tables, so a key added to a table is read and written without
 * further code.
 */
#include "config/mqtt_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/firmware_version.h"
#include "config/intervals.h"
#include "config/message_fields.h"
#include "config/public_mqtt_settings.h"
#include "config/section_shapes.h"
#include "config/text_field_shape.h"
#include "core/proto/wire.h"

#include <cmath>

namespace {

QString _publicUser() { return QString::fromUtf8(PublicMqttSettings::user); }

QString _publicPassword() { return QString::fromUtf8(PublicMqttSettings::password); }

// Decided from the address in the form's map, not from the stored message, so the answer changes
// as soon as the user edits the address.
bool _public(const ValuesMap& v) { return MqttSection::usesPublicServer(textIn(v, QStringLiteral("address"))); }

// Both switches have to be on. The consent switch is hidden while map reporting is off but can
// still hold true, so testing it alone would show the interval and precision with reporting off.
bool _consented(const ValuesMap& v) {
    return boolIn(v, QStringLiteral("mapReportingEnabled")) && boolIn(v, QStringLiteral("shouldReportLocation"));
}

// Pairs of map key and schema field name, used by read() and apply() alike. A wrong schema name
// compiles and shows up at run time as std::logic_error. The list can live at namespace scope
// because its backing array lasts as long as the list itself.
constexpr MappedFields _mqttFields{
    {"enabled", "enabled", MappedField::Kind::boolean},
    {"proxyToClientEnabled", "proxy_to_client_enabled", MappedField::Kind::boolean},
    {"encryptionEnabled", "encryption_enabled", MappedField::Kind::boolean},
    {"jsonEnabled", "json_enabled", MappedField::Kind::boolean},
    {"mapReportingEnabled", "map_reporting_enabled", MappedField::Kind::boolean},
    {"root", "root", MappedField::Kind::text},
    {"address", "address", MappedField::Kind::text},
    {"username", "username", MappedField::Kind::text},
    {"password", "password", MappedField::Kind::text},
    {"tlsEnabled", "tls_enabled", MappedField::Kind::boolean},
};

// These fields belong to the nested map-report message, so they are read and written against that
// message and not the outer one. Their keys land in the same flat map as those of _mqttFields and
// must differ from them, or one value would replace the other.
constexpr MappedFields _mapReport{
    {"shouldReportLocation", "should_report_location", MappedField::Kind::boolean},
    {"publishIntervalSecs", "publish_interval_secs", MappedField::Kind::integer},
    {"positionPrecision", "position_precision", MappedField::Kind::integer},
};

}  // namespace

// Compares the bare host name without regard to case, surrounding blanks or port: " Broker:1883 "
// is trimmed and lowered to "broker:1883", then cut to "broker". The match is on the whole host,
// so a subdomain of the public host counts as another server.
bool MqttSection::usesPublicServer(const QString& address) {
    QString host = address.trimmed().toLower();
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    if (colon >= 0) host = host.left(colon);
    return host == QString::fromUtf8(PublicMqttSettings::host).toLower();
}

// The patch number matters only within minor version 7. 2.7.3 fails the first test, passes the
// second and stops at 3 >= 4, so the result is false; 2.7.4 gives true. 2.8.0 is accepted by the
// first test, which is needed because its patch number 0 would fail the last one.
bool MqttSection::tlsRequired(const QString& firmware) {
    return firmwareAtLeast(firmware, 8) || (firmwareAtLeast(firmware, 7) && firmwarePatch(firmware) >= 4);
}

// The distance roughly halves with each extra bit. For 14 bits, 1459.08 m reaches the kilometre
// branch, becomes 1.459 and is printed with one decimal as "1,5 км".
QString MqttSection::precisionLabel(qint64 bits) {
    double metres = 0;
    switch (bits) {
        case 12:
            metres = 5836.362884000802;
            break;
        case 13:
            metres = 2918.1758760007315;
            break;
        case 14:
            metres = 1459.0823719999053;
            break;
        case 15:
            metres = 729.5356200010741;
            break;
        // Returns at once, also for numbers below 12, so the initial metres = 0 never reaches the
        // formatting below.
        default:
            return QString::number(bits);
    }
    if (metres >= 1000) {
        // QString::number writes a dot whatever the locale, so the decimal comma of the Russian
        // text is put in by hand.
        return QStringLiteral("В пределах ") +
               QString::number(metres / 1000, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) +
               QStringLiteral(" км");
    }
    // Rounded to whole metres: 729.5356 becomes 730. Of the listed precisions, 15 bits is the one
    // that gets here.
    return QStringLiteral("В пределах %1 м").arg(qint64(std::llround(metres)));
}

// Collects the raw values from both messages first and then replaces those the form cannot show.
// The substitutions have to come after the merge, because two of them concern keys that the
// map-report table supplies.
ValuesMap MqttSection::read(const durazodaze::ModuleConfig_MQTTConfig& mqtt) {
    ValuesMap values = messagefield::readAll(mqtt, _mqttFields);
    // When the message has no map-report block, protobuf's getter returns the default instance.
    // The keys are then still present, with zeros that the checks below turn into 3600 and 14.
    values.insert(messagefield::readAll(mqtt.map_report_settings(), _mapReport));
    // 3600 is the shortest interval offered in fields(), so this limit and that list must change
    // together. Exactly 3600 is kept, 3599 is raised.
    if (intIn(values, QStringLiteral("publishIntervalSecs")) < 3600)
        values.insert(QStringLiteral("publishIntervalSecs"), 3600);
    const qint64 precision = intIn(values, QStringLiteral("positionPrecision"));
    // The bounds match the choices built in fields(): 12 and 19 are kept, while 11 and 20 both
    // become 14. Widening one range without the other would either hide a valid stored value or
    // offer one that is reset on the next read.
    if (precision < 12 || precision > 19) values.insert(QStringLiteral("positionPrecision"), 14);
    if (textIn(values, QStringLiteral("root")).isEmpty()) values.insert(QStringLiteral("root"), defaultRoot());
    return values;
}

// The firmware affects nothing here but the visibility of the TLS switch. The other conditions are
// functions of the values map, so one set of shapes can follow the user's edits.
FieldShapes MqttSection::fields(const QString& firmware) {
    const QString parameters = QStringLiteral("Параметры");
    const QString mapReport = QStringLiteral("Отчет карты");
    const QString server = QStringLiteral("Сервер");
    // Serves two purposes below: it hides the user name and password for the public server, and it
    // locks the TLS switch there.
    const auto notPublic = [](const ValuesMap& v) -> std::optional<bool> { return !_public(v); };
    const auto consented = [](const ValuesMap& v) -> std::optional<bool> { return _consented(v); };
    // Gives eight entries, each storing the bit count as its value. 12 to 15 are labelled with a
    // distance, 16 to 19 with the bare number.
    ChoiceEntries precisions;
    for (int bits = 12; bits <= 19; ++bits) precisions.append({precisionLabel(bits), bits});

    FieldShapes shapes;
    shapes << BoolFieldShape::make({.key = QStringLiteral("enabled"),
                                    .label = QStringLiteral("MQTT включен"),
                                    .help = QStringLiteral("Включить MQTT-шлюз"),
                                    .group = parameters});
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("proxyToClientEnabled"),
         .label = QStringLiteral("MQTT клиент-прокси"),
         .help = QStringLiteral("Использует сетевое подключение вашего телефона для подключения к MQTT."),
         .group = parameters});
    shapes << BoolFieldShape::make({.key = QStringLiteral("encryptionEnabled"),
                                    .label = QStringLiteral("Шифрование включено"),
                                    .help = QStringLiteral("Отправлять зашифрованные пакеты в MQTT"),
                                    .group = parameters});
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("jsonEnabled"), .label = QStringLiteral("Вывод JSON включен"), .group = parameters});
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("mapReportingEnabled"),
         .label = QStringLiteral("Публикация на карте"),
         .help = QStringLiteral("Ваша нода будет периодически отправлять незашифрованный пакет местоположения на "
                                "настроенный сервер MQTT, включающий идентификатор, короткое и длинное имя, "
                                "приблизительное местоположение, модель оборудования, роль, версию встроенного ПО, "
                                "регион LoRa, предустановку модема и название основного канала."),
         .group = mapReport});
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("shouldReportLocation"),
         .label = QStringLiteral("Согласие на передачу незашифрованных данных ноды через MQTT"),
         .help = QStringLiteral(
             "Включив эту функцию, вы подтверждаете и даете явное согласие на передачу данных о географическом "
             "местоположении вашего устройства в режиме реального времени по протоколу MQTT без шифрования. Эти "
             "данные о местоположении могут использоваться для таких целей, как создание отчетов по карте в режиме "
             "реального времени, отслеживание устройства и связанные с этим функции телеметрии.\n\n"
             "Имейте в виду, что поскольку отчет карты не зашифрован, ваши данные могут быть постоянно сохранены и "
             "отображены третьими сторонами. Durazodaze не несет ответственности за такое хранение, отображение или "
             "раскрытие этих данных.\n\n"
             "Я прочитал и понимаю вышеизложенное. Я добровольно даю согласие на незашифрованную передачу данных моей "
             "ноды через MQTT."),
         .group = mapReport,
         .visibleWhen = sectionshapes::whileOn(QStringLiteral("mapReportingEnabled"))});
    // Depends on both switches through _consented, unlike the consent field above, which needs map
    // reporting alone.
    shapes << sectionshapes::intervals(
        {.key = QStringLiteral("publishIntervalSecs"),
         .label = QStringLiteral("Интервал публикации на карте"),
         .group = mapReport,
         .visibleWhen = consented},
        {3600, 7200, 10800, 14400, 18000, 21600, 43200, 64800, 86400, 129600, 172800, 259200, Intervals::never});
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("positionPrecision"),
         .label = QStringLiteral("Приблизительное местоположение"),
         .help = QStringLiteral("Для соблюдения законов о конфиденциальности, таких как CCPA и GDPR, мы избегаем "
                                "передачи точных данных о местоположении. Вместо этого мы используем анонимизированную "
                                "или приблизительную (неточную) информацию о местоположении для защиты вашей "
                                "конфиденциальности."),
         .group = mapReport,
         .visibleWhen = consented},
        {.options = precisions});
    shapes << TextFieldShape::make({.key = QStringLiteral("root"),
                                    .label = QStringLiteral("Основная тема"),
                                    .help = QStringLiteral("Корневая тема для использования MQTT."),
                                    .group = QStringLiteral("Основная тема")},
                                   31);
    shapes << TextFieldShape::make({.key = QStringLiteral("address"),
                                    .label = QStringLiteral("Адрес"),
                                    .help = QStringLiteral("Адрес MQTT-сервера"),
                                    .group = server},
                                   63);
    // Hidden for the public server because adjust() and apply() overwrite both credentials there,
    // so anything typed would be lost.
    shapes << TextFieldShape::make({.key = QStringLiteral("username"),
                                    .label = QStringLiteral("Имя пользователя"),
                                    .group = server,
                                    .visibleWhen = notPublic},
                                   63);
    shapes << TextFieldShape::make({.key = QStringLiteral("password"),
                                    .label = QStringLiteral("Пароль"),
                                    .group = server,
                                    .visibleWhen = notPublic},
                                   31, true);
    // Worked out once and captured by value in the lambda below. That lambda is stored in the
    // returned shapes and outlives this call, so capturing the local by reference would leave it
    // dangling.
    const bool tls = tlsRequired(firmware);
    // Three cases: for another server the switch is visible and editable; for the public server
    // with firmware that needs TLS it is visible but locked; for the public server with older
    // firmware it is hidden. In both public cases apply() sets the written value.
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("tlsEnabled"),
         .label = QStringLiteral("TLS включен"),
         .help = QStringLiteral("TLS is required for the public Durazodaze MQTT server."),
         .group = server,
         .visibleWhen = [tls](const ValuesMap& v) -> std::optional<bool> { return !_public(v) || tls; },
         .enabledWhen = notPublic});
    return shapes;
}

// Leaves the map untouched for any other server. TLS is not handled here, since the rule needs the
// firmware, which this method does not receive; apply() settles it.
void MqttSection::adjust(ValuesMap& values) {
    if (!_public(values)) return;
    values.insert(QStringLiteral("username"), _publicUser());
    values.insert(QStringLiteral("password"), _publicPassword());
}

// Changes nothing in its arguments and returns the merged message. The order matters: the form's
// values go in first and the public-server rules last, so that the rules win over whatever the map
// holds.
durazodaze::ModuleConfig_MQTTConfig MqttSection::apply(const durazodaze::ModuleConfig_MQTTConfig& mqtt,
                                                       const ValuesMap& values, const QString& firmware) {
    // Starting from the received message keeps everything the two tables do not cover.
    durazodaze::ModuleConfig_MQTTConfig copy = mqtt;
    messagefield::writeAll(copy, values, _mqttFields);
    // Edited as a separate copy because calling mutable_map_report_settings() would mark the block
    // as present even if nothing in it changed.
    durazodaze::ModuleConfig_MapReportSettings settings = copy.map_report_settings();
    messagefield::writeAll(settings, values, _mapReport);
    // The block is assigned only when its written form differs, so an absent block stays absent if
    // the values match its defaults. Values that came from read() do not match them: the interval
    // is at least 3600 against a default of 0, so saving such a form creates the block.
    if (writeToBuffer(settings) != writeToBuffer(copy.map_report_settings())) {
        *copy.mutable_map_report_settings() = settings;
        // The block is replaced as a whole, without the field setters that drop data kept aside
        // under a tag, so that step is done explicitly here.
        forgetRetainedField(copy, durazodaze::ModuleConfig_MQTTConfig::kMapReportSettingsFieldNumber);
    }
    // Looks at the merged message rather than the map, so a newly typed address counts, and the
    // stored address still counts when the map has no address.
    if (usesPublicServer(QString::fromStdString(copy.address()))) {
        messagefield::setText(copy, "username", _publicUser());
        messagefield::setText(copy, "password", _publicPassword());
        // Sets the flag in both directions: with firmware 2.7.3 a TLS flag left on from another
        // server is switched off again.
        messagefield::setBool(copy, "tls_enabled", tlsRequired(firmware));
    }
    return copy;
}

QFuture<bool> MqttSection::save(const AdminSettings& admin, AppDatabase& database,
                                const durazodaze::ModuleConfig_MQTTConfig& mqtt, const ValuesMap& values,
                                const QString& firmware) {
    // The wrapper starts empty and receives just the MQTT part, so no other module's settings
    // travel with this save.
    durazodaze::ModuleConfig config;
    *config.mutable_mqtt() = apply(mqtt, values, firmware);
    return saveModuleConfig(admin, database, name(), config);
}
