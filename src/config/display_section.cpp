/*
 * Converts a node's screen settings between the protobuf message and a key-value map, and
 * describes the form fields that edit that map. One table drives both directions: read() fills the
 * map from the message, and apply() writes an edited map onto a copy, which save() wraps in a
 * Config and passes to saveConfig. fields() builds the matching shapes, using the two label
 * functions for its time choices. Nothing is remembered between calls, so the message that was
 * read has to be supplied again when saving.
 */
#include "config/display_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/intervals.h"
#include "config/message_fields.h"

namespace {

// Each row pairs a key of the values map with the message's field name and its kind. All the keys
// used in fields() have a row here, and a new field needs both: without a row its value would be
// neither read nor written.
constexpr MappedFields _displayFields{
    {"compassOrientation", "compass_orientation", MappedField::Kind::integer},
    {"use12hClock", "use12h_clock", MappedField::Kind::boolean},
    {"headingBold", "heading_bold", MappedField::Kind::boolean},
    {"units", "units", MappedField::Kind::integer},
    {"screenOnSecs", "screen_on_secs", MappedField::Kind::integer},
    {"autoScreenCarouselSecs", "auto_screen_carousel_secs", MappedField::Kind::integer},
    {"wakeOnTapOrMotion", "wake_on_tap_or_motion", MappedField::Kind::boolean},
    {"flipScreen", "flip_screen", MappedField::Kind::boolean},
    {"displaymode", "displaymode", MappedField::Kind::integer},
    {"oled", "oled", MappedField::Kind::integer},
};

// Pairs each number of seconds with its label, keeping the order of the list. For 0 with
// carouselLabel the entry is "Выключено" and 0. The label parameter is a plain function pointer,
// so a static method fits but a lambda with captures does not.
ChoiceEntries _labelled(const QList<qint64>& seconds, QString (*label)(qint64)) {
    ChoiceEntries entries;
    for (const qint64 s : seconds) entries.append({label(s), s});
    return entries;
}

}  // namespace

// The year, 365 × 86400 = 31536000 seconds, is matched exactly; a slightly different long time
// gets the ordinary interval label.
QString DisplaySection::screenOnLabel(qint64 seconds) {
    return seconds == 31536000 ? QStringLiteral("Всегда включен") : Intervals::label(seconds);
}

// Zero stands for a carousel that is switched off, so it is caught before the general interval
// labels.
QString DisplaySection::carouselLabel(qint64 seconds) {
    return seconds == 0 ? QStringLiteral("Выключено") : Intervals::label(seconds);
}

// Stored values are passed on without substitutions, so a number that fields() does not offer can
// reach the form. The labelFor functions there supply a text for such numbers in the time and OLED
// fields.
ValuesMap DisplaySection::read(const durazodaze::Config_DisplayConfig& display) {
    return messagefield::readAll(display, _displayFields);
}

// Builds new shapes on every call. The number beside each choice is what goes into the message, so
// a label can be reworded freely, but its number must stay.
FieldShapes DisplaySection::fields() {
    const QString screen = QStringLiteral("Экран устройства");
    const QString timing = QStringLiteral("Выбор времени и переопределения");
    FieldShapes shapes;
    // The numbers follow the angle in steps of 90°, and the inverted variants add 4: 270° is 3 and
    // 270° Inverted is 7.
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("compassOrientation"),
         .label = QStringLiteral("Направление компаса"),
         .help = QStringLiteral("Указывает, как повернуть или инвертировать вывод компаса для точного отображения."),
         .group = screen},
        {.options = {{QStringLiteral("0°"), 0},
                     {QStringLiteral("90°"), 1},
                     {QStringLiteral("180°"), 2},
                     {QStringLiteral("270°"), 3},
                     {QStringLiteral("0° Inverted"), 4},
                     {QStringLiteral("90° Inverted"), 5},
                     {QStringLiteral("180° Inverted"), 6},
                     {QStringLiteral("270° Inverted"), 7}}});
    shapes << BoolFieldShape::make({.key = QStringLiteral("use12hClock"),
                                    .label = QStringLiteral("12-часовой формат"),
                                    .help = QStringLiteral("Устанавливает 12-часовой формат экранных часов."),
                                    .group = screen});
    shapes << BoolFieldShape::make({.key = QStringLiteral("headingBold"),
                                    .label = QStringLiteral("Жирный заголовок"),
                                    .help = QStringLiteral("Выделять жирным шрифтом текст заголовка на экране."),
                                    .group = screen});
    shapes << ChoiceFieldShape::make({.key = QStringLiteral("units"),
                                      .label = QStringLiteral("Единицы измерения на экране"),
                                      .help = QStringLiteral("Единицы измерения, отображаемые на экране устройства."),
                                      .group = screen},
                                     {.options = {{QStringLiteral("Metric"), 0}, {QStringLiteral("Imperial"), 1}}});
    // The same function labels the offered times and serves as labelFor, so a stored time outside
    // the list, such as 45, is worded by the same rule. Zero is not among the choices here, unlike
    // in the carousel field.
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("screenOnSecs"),
         .label = QStringLiteral("Экран включен на"),
         .help = QStringLiteral("Как долго экран остается включенным после нажатия кнопки пользователя или получения "
                                "сообщений."),
         .group = timing},
        {.options = _labelled({15, 30, 60, 300, 600, 900, 1800, 3600, 31536000}, &screenOnLabel),
         .labelFor = &screenOnLabel});
    // The list starts with 0, which carouselLabel turns into the switched-off entry; the longest
    // choice is 900 seconds.
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("autoScreenCarouselSecs"),
         .label = QStringLiteral("Интервал карусели"),
         .help = QStringLiteral("Автоматически переключает на следующую страницу на экране как карусель, основываясь "
                                "на заданном интервале."),
         .group = timing},
        {.options = _labelled({0, 15, 30, 60, 300, 600, 900}, &carouselLabel), .labelFor = &carouselLabel});
    shapes << BoolFieldShape::make({.key = QStringLiteral("wakeOnTapOrMotion"),
                                    .label = QStringLiteral("Экран пробуждения при нажатии или движении"),
                                    .help = QStringLiteral("Требуется наличие акселерометра на вашем устройстве."),
                                    .group = timing});
    shapes << BoolFieldShape::make({.key = QStringLiteral("flipScreen"),
                                    .label = QStringLiteral("Перевернуть экран"),
                                    .help = QStringLiteral("Перевернуть экран вертикально"),
                                    .group = timing});
    shapes << ChoiceFieldShape::make({.key = QStringLiteral("displaymode"),
                                      .label = QStringLiteral("Режим экрана"),
                                      .help = QStringLiteral("Переопределить макет экрана по умолчанию"),
                                      .group = timing},
                                     {.options = {{QStringLiteral("Default 128x64 screen layout"), 0},
                                                  {QStringLiteral("Optimized for 2 color displays"), 1},
                                                  {QStringLiteral("Inverted top bar for 2 Color display"), 2},
                                                  {QStringLiteral("TFT Full Color Displays"), 3}}});
    // Types 4 and 5 can be named when a node already has them but are not offered for selection.
    // Any further number, such as 6, is shown as plain digits.
    shapes << ChoiceFieldShape::make({.key = QStringLiteral("oled"),
                                      .label = QStringLiteral("Тип OLED"),
                                      .help = QStringLiteral("Переопределить автоматическое обнаружение OLED-экрана."),
                                      .group = timing},
                                     {.options = {{QStringLiteral("Detect Automatically"), 0},
                                                  {QStringLiteral("SSD 1306"), 1},
                                                  {QStringLiteral("SH 1106"), 2},
                                                  {QStringLiteral("SH 1107"), 3}},
                                      .labelFor = [](qint64 value) {
                                          if (value == 4) return QStringLiteral("SH 1107 128x128");
                                          if (value == 5) return QStringLiteral("SH 1107 Rotated");
                                          return QString::number(value);
                                      }});
    return shapes;
}

// Works on a copy, so the caller's message stays as it was and fields without a row in the table
// keep their values.
durazodaze::Config_DisplayConfig DisplaySection::apply(const durazodaze::Config_DisplayConfig& display,
                                                       const ValuesMap& values) {
    durazodaze::Config_DisplayConfig copy = display;
    messagefield::writeAll(copy, values, _displayFields);
    return copy;
}

// Sends the complete section built by apply(). Pass the node's current display message: whatever
// the map does not replace is sent with the value found there.
QFuture<bool> DisplaySection::save(const AdminSettings& admin, AppDatabase& database,
                                   const durazodaze::Config_DisplayConfig& display, const ValuesMap& values) {
    durazodaze::Config config;
    *config.mutable_display() = apply(display, values);
    return saveConfig(admin, database, name(), config);
}
