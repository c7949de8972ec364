/*
 * Edits one mesh channel as a map of form values: read() or fresh() creates the map, adjust()
 * keeps dependent values consistent after a change, check() tests the key, and apply() builds the
 * message. The map also carries three remembered values that let adjust() tell what changed since
 * its last call, so a map should start from read() or fresh(). Key size, key text and location
 * precision depend on each other: a weak key rules out the precise location. save() sends the
 * channel to the radio first and stores it in the database only once that succeeds.
 */
#include "config/channel_edit.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/text_field_shape.h"
#include "core/async/future_outcome.h"
#include "store/app_database.h"
#include "store/tables/mesh_channel.h"

#include <openssl/rand.h>

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// These constants are the keys of the value map, shared by all the methods below so that the
// spelling cannot drift between them.
const QString _name = QStringLiteral("name");
const QString _keySize = QStringLiteral("keySize");
const QString _key = QStringLiteral("key");
const QString _role = QStringLiteral("role");
const QString _positions = QStringLiteral("positionsEnabled");
const QString _precise = QStringLiteral("preciseLocation");
const QString _precision = QStringLiteral("positionPrecision");
const QString _uplink = QStringLiteral("uplink");
const QString _downlink = QStringLiteral("downlink");
// The three keys with a leading underscore are not form fields. They hold the key size and the two
// position switches as adjust() last left them.
const QString _seenKeySize = QStringLiteral("_keySize");
const QString _seenPositions = QStringLiteral("_positions");
const QString _seenPrecise = QStringLiteral("_precise");

// Base64 for the single byte 0x01, the key that keySizeOf() reports as -1.
const QString _defaultKeyText = QStringLiteral("AQ==");

// Covers the sizes -1, 0 and 1, and also the default key text when another size is selected.
bool _weak(const ValuesMap& v) { return intIn(v, _keySize) <= 1 || textIn(v, _key) == _defaultKeyText; }

bool _primary(const ValuesMap& v) { return intIn(v, _role) == 1; }

// A supplied generator is cut down to its low eight bits, so it may return any integer: 0x1FF
// gives 0xFF.
int _randomByte(const ChannelEdit::Random& rnd) {
    if (rnd) return rnd() & 0xFF;
    unsigned char byte = 0;
    if (RAND_bytes(&byte, 1) != 1) throw std::runtime_error("Не удалось получить случайные байты для ключа");
    return byte;
}

}  // namespace

// The result is a length in bytes, except that -1 marks the default key. The byte 0x01 gives -1,
// the byte 0x02 gives 1, and an empty key gives 0, so the form can tell the default from any other
// one-byte key.
int ChannelEdit::keySizeOf(const QByteArray& psk) {
    if (psk.size() == 1 && psk.at(0) == 1) return -1;
    return int(psk.size());
}

// Returns nothing for text that is not Base64, while empty text is valid and gives zero bytes;
// callers rely on that difference.
std::optional<QByteArray> ChannelEdit::keyBytes(const QString& text) {
    const QString trimmed = text.trimmed();
    const QByteArray latin = trimmed.toLatin1();
    // toLatin1() loses characters outside Latin-1. Comparing the round trip with the input refuses
    // such text instead of decoding an altered copy.
    if (QString::fromLatin1(latin) != trimmed) return std::nullopt;
    const auto result = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return result.decoded;
}

ValuesMap ChannelEdit::read(const durazodaze::ChannelSettings& settings, int role) {
    const QByteArray psk = QByteArray::fromStdString(settings.psk());
    const int size = keySizeOf(psk);
    qint64 precision = settings.module_settings().position_precision();
    // Full precision is not offered with a key of one byte or less, so 32 is lowered to 14 on
    // reading. Saving such a channel without edits therefore writes 14.
    if (size <= 1 && precision == 32) precision = 14;
    ValuesMap values;
    values.insert(_name, QString::fromStdString(settings.name()));
    values.insert(_keySize, size);
    values.insert(_key, QString::fromLatin1(psk.toBase64()));
    values.insert(_role, role);
    values.insert(_positions, precision > 0);
    values.insert(_precise, precision == 32);
    values.insert(_precision, precision);
    values.insert(_uplink, settings.uplink_enabled());
    values.insert(_downlink, settings.downlink_enabled());
    // The remembered values start equal to the real ones. Otherwise the first adjust() would see a
    // change of size and replace the channel's existing key.
    values.insert(_seenKeySize, size);
    values.insert(_seenPositions, precision > 0);
    values.insert(_seenPrecise, precision == 32);
    return values;
}

FieldShapes ChannelEdit::fields() {
    const QString info = QStringLiteral("Сведения о канале");
    const QString position = QStringLiteral("Позиция");
    const QString mqtt = QStringLiteral("MQTT");
    ChoiceEntries precisions;
    // The list offers 12 to 19 bits. Another stored number, such as 10, is worded by the label
    // function given to the field below.
    for (int bits = 12; bits <= 19; ++bits) precisions.append({precisionLabel(bits), bits});

    FieldShapes shapes;
    shapes << TextFieldShape::make({.key = _name, .label = QStringLiteral("Имя"), .group = info}, 11);
    // The numbers are those of keySizeOf(), with -1 for the default key. The label function words
    // sizes outside the list, for instance 5 as "5 байт".
    shapes << ChoiceFieldShape::make({.key = _keySize, .label = QStringLiteral("Размер ключа"), .group = info},
                                     {.options = {{QStringLiteral("Пустой"), 0},
                                                  {QStringLiteral("По умолчанию"), -1},
                                                  {QStringLiteral("1 байт"), 1},
                                                  {QStringLiteral("128 бит"), 16},
                                                  {QStringLiteral("256 бит"), 32}},
                                      .labelFor = [](qint64 n) { return QStringLiteral("%1 байт").arg(n); }});
    // Editable only for sizes above 0, as the empty and the default key leave nothing to type. The
    // 44 equals the Base64 length of the longest listed key: 32 bytes make 11 groups of 4
    // characters.
    shapes << TextFieldShape::make(
        {.key = _key,
         .label = QStringLiteral("Ключ"),
         .group = info,
         .enabledWhen = [](const ValuesMap& v) -> std::optional<bool> { return intIn(v, _keySize) > 0; }},
        44);
    // A primary channel is locked to its role, and the others can choose only disabled or
    // secondary, so this form neither demotes the primary channel nor creates a second one.
    shapes << ChoiceFieldShape::make(
        {.key = _role,
         .label = QStringLiteral("Роль канала"),
         .group = info,
         .enabledWhen = [](const ValuesMap& v) -> std::optional<bool> { return !_primary(v); }},
        {.options = {{QStringLiteral("Отключен"), 0}, {QStringLiteral("Второй"), 2}},
         .choicesFor = [](const ValuesMap& v) -> std::optional<ChoiceEntries> {
             if (_primary(v)) return ChoiceEntries{{QStringLiteral("Первичный"), 1}};
             return std::nullopt;
         }});
    // This field and the next share one key under opposite conditions, so just one of them is
    // visible. The role changes the label, not the value.
    shapes << BoolFieldShape::make(
        {.key = _positions,
         .label = QStringLiteral("Позиции включены"),
         .group = position,
         .visibleWhen = [](const ValuesMap& v) -> std::optional<bool> { return _primary(v); }});
    shapes << BoolFieldShape::make(
        {.key = _positions,
         .label = QStringLiteral("Разрешить запрос позиции"),
         .group = position,
         .visibleWhen = [](const ValuesMap& v) -> std::optional<bool> { return !_primary(v); }});
    // Offered only when positions are on, the key is not weak and the channel is not disabled.
    // adjust() enforces the key rule on the value as well, since hiding a field does not reset it.
    shapes << BoolFieldShape::make({.key = _precise,
                                    .label = QStringLiteral("Точное местоположение"),
                                    .group = position,
                                    .visibleWhen = [](const ValuesMap& v) -> std::optional<bool> {
                                        return boolIn(v, _positions) && !_weak(v) && intIn(v, _role) > 0;
                                    }});
    shapes << ChoiceFieldShape::make({.key = _precision,
                                      .label = QStringLiteral("Приблизительное местоположение"),
                                      .group = position,
                                      .visibleWhen = [](const ValuesMap& v) -> std::optional<bool> {
                                          return boolIn(v, _positions) && !boolIn(v, _precise);
                                      }},
                                     {.options = precisions, .labelFor = &ChannelEdit::precisionLabel});
    shapes << BoolFieldShape::make(
        {.key = _uplink, .label = QStringLiteral("MQTT Включена восходящая связь"), .group = mqtt});
    shapes << BoolFieldShape::make(
        {.key = _downlink, .label = QStringLiteral("MQTT Нисходящая связь включена"), .group = mqtt});
    return shapes;
}

// Brings the dependent values in line after an edit. The order matters: the key is settled first
// because the weak-key test near the end reads it, and the remembered switches are updated last
// because the steps before compare against them.
void ChannelEdit::adjust(ValuesMap& values, const Random& rnd) {
    values.insert(_name, textIn(values, _name).remove(QLatin1Char(' ')));

    const qint64 size = intIn(values, _keySize);
    // A new key is made only when the size itself has changed, so a key typed or pasted under the
    // same size is kept.
    if (size != intIn(values, _seenKeySize)) {
        if (size == -1)
            values.insert(_key, _defaultKeyText);
        else if (size == 0)
            values.insert(_key, QString());
        else
            values.insert(_key, generateKey(int(size), rnd));
        // Without this, every later call would see the same difference and generate yet another
        // key.
        values.insert(_seenKeySize, size);
    }

    const bool positions = boolIn(values, _positions);
    if (positions != boolIn(values, _seenPositions)) {
        // Turning positions on picks 15 bits, labelled "Within 730 m", unless a precision is
        // already held.
        if (positions && intIn(values, _precision) == 0) values.insert(_precision, 15);
        if (!positions) {
            values.insert(_precision, 0);
            values.insert(_precise, false);
        }
    }
    const bool precise = boolIn(values, _precise);
    // Switching the precise location on gives 32 bits and switching it off gives 14. With
    // positions off the number held here does not matter, since apply() then writes 0.
    if (precise != boolIn(values, _seenPrecise)) values.insert(_precision, precise ? 32 : 14);
    // Catches a key that became weak while the precise location was on, for example when the size
    // went from 256 bits to the default.
    if (boolIn(values, _precise) && _weak(values)) {
        values.insert(_precise, false);
        values.insert(_precision, 14);
    }
    // Read from the map again rather than from the locals above, because the weak-key step may
    // just have changed the switch.
    values.insert(_seenPositions, boolIn(values, _positions));
    values.insert(_seenPrecise, boolIn(values, _precise));
}

// Returns nothing when the key fits its size, otherwise the message to show. The default key is
// skipped because apply() ignores its text, and size 0 passes only with text that decodes to no
// bytes. For 128 bits the text must decode to exactly 16 bytes.
std::optional<QString> ChannelEdit::check(const ValuesMap& values) {
    const qint64 size = intIn(values, _keySize);
    if (size == -1) return std::nullopt;
    const std::optional<QByteArray> bytes = keyBytes(textIn(values, _key));
    if (bytes && bytes->size() == size) return std::nullopt;
    return QStringLiteral("Ключ не соответствует выбранному размеру");
}

// Expects values that have passed check(): key text that does not decode ends up as an empty key
// here.
durazodaze::Channel ChannelEdit::apply(const durazodaze::ChannelSettings& settings, int index,
                                       const ValuesMap& values) {
    // The two switches outrank the number: positions off writes 0 and precise writes 32, whatever
    // precision the map holds.
    qint64 precision = intIn(values, _precision);
    if (!boolIn(values, _positions))
        precision = 0;
    else if (boolIn(values, _precise))
        precision = 32;
    // The same reading of the key text as the check: a key pasted with blanks around it is that
    // key, never "no key".
    const QByteArray psk =
        intIn(values, _keySize) == -1 ? QByteArray(1, '\x01') : keyBytes(textIn(values, _key)).value_or(QByteArray());

    durazodaze::Channel channel;
    channel.set_index(index);
    const qint64 role = intIn(values, _role);
    // A role number the enumeration does not know is written as secondary.
    channel.set_role(durazodaze::Channel_Role_IsValid(int(role)) ? durazodaze::Channel_Role(role)
                                                                 : durazodaze::Channel_Role_SECONDARY);
    // The stored settings are copied in first, so fields that the form does not cover go back
    // unchanged. The setters must come after this, or the copy would undo them.
    durazodaze::ChannelSettings* copy = channel.mutable_settings();
    *copy = settings;
    copy->set_name(textIn(values, _name).toStdString());
    copy->set_psk(psk.toStdString());
    copy->set_uplink_enabled(boolIn(values, _uplink));
    copy->set_downlink_enabled(boolIn(values, _downlink));
    // Clamped before narrowing to 32 bits, where -1 would otherwise wrap round to 4294967295.
    copy->mutable_module_settings()->set_position_precision(quint32(std::clamp<qint64>(precision, 0, 0xFFFFFFFFLL)));
    return channel;
}

QFuture<bool> ChannelEdit::save(const AdminSettings& admin, AppDatabase& database,
                                const durazodaze::ChannelSettings& settings, int index, const ValuesMap& values) {
    // Built once and captured by value, so the radio and the database receive the same channel
    // even if the form changes while the answer is awaited.
    const durazodaze::Channel channel = apply(settings, index, values);
    // The database may be destroyed before the radio answers. The guarded pointer then becomes
    // null, and the continuation throws into the returned future instead of using a dead object.
    const QPointer<AppDatabase> db(&database);
    durazodaze::AdminMessage message;
    *message.mutable_set_channel() = channel;
    // The continuation itself returns a future, so unwrap() flattens the nested result. A false
    // answer from the radio is passed on and leaves the database untouched.
    return admin.send(message)
        .then([db, channel](bool ok) -> QFuture<bool> {
            if (!ok) return readyFuture(false);
            if (!db) throw std::runtime_error("База нод закрыта до того, как канал был сохранён");
            return db->upsertChannel(channel).then([] { return true; });
        })
        .unwrap();
}

// Starts a new secondary channel with a random 128-bit key, no name and positions off. Going
// through read() also sets the remembered values, so the first adjust() keeps this key.
ValuesMap ChannelEdit::fresh() {
    QByteArray key(16, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), int(key.size())) != 1)
        throw std::runtime_error("Не удалось получить случайные байты для ключа");
    durazodaze::ChannelSettings settings;
    settings.set_psk(key.toStdString());
    return read(settings, 2);
}

// Prefers the serialised settings of the row, which can carry more than the name and key. If they
// are absent or do not parse, a fresh message is filled from the columns, so nothing half parsed
// leaks into it; a missing key becomes an empty one.
durazodaze::ChannelSettings ChannelEdit::settingsOf(const MeshChannel& row) {
    if (row.settings) {
        durazodaze::ChannelSettings settings;
        if (settings.ParseFromArray(row.settings->constData(), int(row.settings->size()))) return settings;
    }
    durazodaze::ChannelSettings settings;
    settings.set_name(row.name.toStdString());
    settings.set_psk(row.psk.value_or(QByteArray()).toStdString());
    return settings;
}

// Looks through slots 1 to 7 and never offers 0. A row whose role is 0 counts as free, so with
// slot 1 in use and slot 2 disabled the result is 2. Nothing is returned when all seven are in
// use.
std::optional<int> ChannelEdit::nextFreeIndex(const QList<MeshChannel>& rows) {
    for (int slot = 1; slot <= 7; ++slot) {
        bool taken = false;
        for (const MeshChannel& row : rows) taken = taken || (row.index == slot && row.role > 0);
        if (!taken) return slot;
    }
    return std::nullopt;
}

// Returns the key as Base64 text, the form in which the map holds it: 16 bytes become 24
// characters, 32 become 44, and a count of 0 gives empty text. A failure of RAND_bytes() throws,
// so no partly filled key is handed out.
QString ChannelEdit::generateKey(int count, const Random& rnd) {
    QByteArray bytes;
    bytes.reserve(count);
    // A supplied generator is asked byte by byte, which makes the key repeatable if the generator
    // is; otherwise one call fills the whole buffer.
    if (rnd) {
        for (int i = 0; i < count; ++i) bytes.append(char(_randomByte(rnd)));
    } else if (count > 0) {
        bytes.resize(count);
        if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
            throw std::runtime_error("Не удалось получить случайные байты для ключа");
    }
    return QString::fromLatin1(bytes.toBase64());
}

// Ignores case but compares the whole name: "Admin" is reserved, "admin2" is not. check() does not
// consult this, so acting on the result is up to the caller.
bool ChannelEdit::isReserved(const QString& name) {
    const QString lower = name.toLower();
    return lower == QLatin1String("admin") || lower == QLatin1String("gpio") || lower == QLatin1String("serial") ||
           lower == QLatin1String("mqtt");
}

QString ChannelEdit::reservedNote(const QString& name) {
    return QLatin1Char('"') + name +
           QStringLiteral(
               "\" is a reserved module channel name and will not appear in the Messages channel list. "
               "Pick a different name for a messaging channel.");
}

// The table starts at 10 bits, hence the index bits - 10, and each further bit roughly halves the
// distance. 13 bits read 2918.18 and give "Within 2.9 km"; 16 bits read 364.76 and give "Within
// 365 m".
QString ChannelEdit::precisionLabel(qint64 bits) {
    static const double metres[] = {23345.48, 11672.74, 5836.36, 2918.18, 1459.08, 729.54,
                                    364.76,   182.38,   91.18,   45.59,   22.79};
    // Guards the table index. Numbers outside 10 to 20 get a plain bit count, so 32 becomes "32
    // бит".
    if (bits < 10 || bits > 20) return QStringLiteral("%1 бит").arg(bits);
    const double m = metres[bits - 10];
    if (m >= 1000) return QStringLiteral("Within %1 km").arg(QString::number(m / 1000, 'f', 1));
    return QStringLiteral("Within %1 m").arg(qint64(std::round(m)));
}
