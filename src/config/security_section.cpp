/*
 * Converts the node's security settings between the protobuf message and the form, where keys are
 * edited as Base64 text and the admin keys as three separate fields. The form is filled by read()
 * and described by fields(), and adjust() keeps the managed switch in line with the admin keys. On
 * the way back apply() checks the private key, derives the public key from it and reports a bad
 * key as a failed future. A save chains on that future, so a rejected key stops it before
 * saveConfig is reached.
 */
#include "config/security_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/message_fields.h"
#include "config/save_error.h"
#include "config/security_key.h"
#include "config/text_field_shape.h"
#include "core/async/future_outcome.h"
#include "core/proto/enum_values.h"
#include "core/proto/wire.h"
#include "store/app_database.h"

#include <QPointer>

namespace {

// Number of admin key slots that read(), hasAdminKey() and _applied() go through. The slots are
// listed one by one in fields(), so a change here needs a matching change there.
constexpr int _adminKeyCount = 3;

QString _adminKeyName(int i) { return QStringLiteral("adminKey%1").arg(i); }

// The values are the policy numbers stored in the message. The list serves both the drop-down and
// policyLabel(), which keeps their wording the same.
const ChoiceEntries& _policies() {
    static const ChoiceEntries entries{{QStringLiteral("Compatible — Accept unsigned"), 0},
                                       {QStringLiteral("Balanced — Prefer authenticated"), 1},
                                       {QStringLiteral("Strict — Require authentication"), 2}};
    return entries;
}

// Validator of the key fields. An empty text passes, because SecurityKey::isValid accepts it, so a
// key can be removed in the form.
std::optional<QString> _keyError(const QString& text) {
    if (SecurityKey::isValid(text)) return std::nullopt;
    return SecuritySection::keyErrorText();
}

FieldShapePtr _keyField(const QString& key, const QString& label, const QString& group,
                        std::optional<QString> help = std::nullopt) {
    return TextFieldShape::make({.key = key, .label = label, .help = std::move(help), .group = group}, 64, true,
                                &_keyError);
}

constexpr MappedFields _switches{
    {"serialEnabled", "serial_enabled", MappedField::Kind::boolean},
    {"debugLogApiEnabled", "debug_log_api_enabled", MappedField::Kind::boolean},
    {"isManaged", "is_managed", MappedField::Kind::boolean},
};

// Builds the new message from a copy of the stored one, so that whatever the form does not cover
// is kept. Throws SaveError for a private key text that is neither empty nor a valid key.
durazodaze::Config_SecurityConfig _applied(const durazodaze::Config_SecurityConfig& security, const ValuesMap& values) {
    const QString privateText = textIn(values, QStringLiteral("privateKey"));
    const std::optional<QByteArray> privateKey = SecurityKey::decode(privateText);
    // Decoding gives no value for an empty text as well as for a bad one, so the text itself has
    // to be looked at to tell a removed key from a mistyped one.
    if (!privateText.isEmpty() && !privateKey) throw SaveError(SecuritySection::keyErrorText());

    durazodaze::Config_SecurityConfig copy = security;
    messagefield::writeAll(copy, values, _switches);

    const qint64 policy = intIn(values, QStringLiteral("packetSignaturePolicy"));
    // A policy number that the enum lacks is not written, and the copy keeps the stored policy.
    if (valueOf<durazodaze::Config_SecurityConfig_PacketSignaturePolicy>(policy))
        messagefield::setInt(copy, "packet_signature_policy", policy);

    messagefield::setBytes(copy, "private_key", privateKey.value_or(QByteArray()));
    // The public key has to belong to the private key, so it is derived anew whenever one is
    // given. Without a private key the stored public key is left as it is.
    if (privateKey) {
        if (const std::optional<QByteArray> publicKey = SecurityKey::publicKeyOf(*privateKey))
            messagefield::setBytes(copy, "public_key", *publicKey);
    }

    QList<QByteArray> admins;
    // An empty slot adds an empty entry instead of being skipped, so each key stays at its own
    // index.
    for (int i = 0; i < _adminKeyCount; ++i)
        admins << SecurityKey::decode(textIn(values, _adminKeyName(i))).value_or(QByteArray());
    // The stored list is kept only if it already has three entries equal to the form's. A stored
    // list with a single key is shown as that key and two empty texts, and saving it unedited
    // still rewrites it as three entries, two of them empty.
    bool same = copy.admin_key_size() == _adminKeyCount;
    for (int i = 0; same && i < _adminKeyCount; ++i)
        same = QByteArray::fromStdString(copy.admin_key(i)) == admins.at(i);
    if (!same) {
        copy.clear_admin_key();
        for (const QByteArray& key : admins) copy.add_admin_key(key.toStdString());
        forgetRetainedField(copy, durazodaze::Config_SecurityConfig::kAdminKeyFieldNumber);
    }
    return copy;
}

}  // namespace

// Finds the label by the stored number: 1 gives the "Balanced" label, and a number outside 0 to 2
// gives "Unknown policy".
QString SecuritySection::policyLabel(qint64 policy) {
    for (const ChoiceEntry& entry : _policies()) {
        if (entry.value == policy) return entry.label;
    }
    return QStringLiteral("Unknown policy");
}

ValuesMap SecuritySection::read(const durazodaze::Config_SecurityConfig& security) {
    ValuesMap values = messagefield::readAll(security, _switches);
    values.insert(QStringLiteral("packetSignaturePolicy"), messagefield::intOf(security, "packet_signature_policy"));
    values.insert(QStringLiteral("privateKey"), SecurityKey::encode(QByteArray::fromStdString(security.private_key())));
    for (int i = 0; i < _adminKeyCount; ++i) {
        // The message may hold fewer than three admin keys. The remaining slots are filled with
        // empty texts, so the form finds a value under every admin key name.
        const QByteArray key =
            i < security.admin_key_size() ? QByteArray::fromStdString(security.admin_key(i)) : QByteArray();
        values.insert(_adminKeyName(i), SecurityKey::encode(key));
    }
    return values;
}

// Tells whether at least one admin slot holds a well-formed key. Both adjust() and the managed
// switch in fields() rely on it, so they agree on when that switch may be on.
bool SecuritySection::hasAdminKey(const ValuesMap& values) {
    for (int i = 0; i < _adminKeyCount; ++i) {
        const QString text = textIn(values, _adminKeyName(i));
        // The empty text counts as valid, so it must be ruled out separately, or three empty slots
        // would pass for a key.
        if (!text.isEmpty() && SecurityKey::isValid(text)) return true;
    }
    return false;
}

// Turns the managed switch off when no valid admin key is left. The switch is read-only in that
// state, so without this step, removing the last key would leave it on with no way to turn it off
// in the form.
void SecuritySection::adjust(ValuesMap& values) {
    if (!hasAdminKey(values)) values.insert(QStringLiteral("isManaged"), false);
}

// `xeddsa` has three states: true makes the policy editable, while false and unknown both make it
// read-only. Only false brings up the help text about missing support.
FieldShapes SecuritySection::fields(std::optional<bool> xeddsa) {
    const QString admins = QStringLiteral("Ключи админа");
    FieldShapes shapes;
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("packetSignaturePolicy"),
         .label = QStringLiteral("Уровень защиты"),
         .group = QStringLiteral("Подлинность пакета"),
         .enabledWhen = [xeddsa](const ValuesMap&) -> std::optional<bool> { return xeddsa == true; }},
        {.helpFor = [xeddsa](qint64 value) -> std::optional<QString> {
             // Comes before the switch, so on a device without support this text replaces the help
             // of whichever policy is asked about. An unknown state compares unequal to false and
             // falls through to the policy's own help.
             if (xeddsa == false)
                 return QStringLiteral("Это подключенное устройство не поддерживает верификацию подписи пакетов.");
             switch (value) {
                 case 0:
                     return QStringLiteral(
                         "Для максимальной совместимости принимать трафик без цифровой подписи. "
                         "Пакет все равно будет отброшен, если подпись неверна и ее возможно "
                         "проверить.");
                 case 1:
                     return QStringLiteral("Recommended. Reject unsigned downgrade attempts from nodes known to sign.");
                 case 2:
                     return QStringLiteral(
                         "Показывать и обрабатывать только криптографически аутентифицированные "
                         "mesh-пакеты. Старые ноды и слишком большие пакеты могут исчезнуть.");
                 // Reached by a stored number outside the offered choices, for example 3.
                 default:
                     return QStringLiteral(
                         "This device reported a packet authenticity policy that this app version "
                         "does not recognize.");
             }
         },
         .warnFor = [](qint64 value) -> std::optional<QString> {
             // Only the strict policy carries a warning; 0 and 1 give none.
             if (value != 2) return std::nullopt;
             return QStringLiteral(
                 "Строгий игнорирует любые удалённые mesh-пакеты, которые не прошли "
                 "криптографическую аутентификацию. Более старая прошивка, лицензированные "
                 "устройства или ноды Ham без PKI-ключей и слишком большие пакеты могут перестать "
                 "работать. Прямые сообщения с PKI-аутентификацией остаются доступными.");
         },
         .options = _policies(),
         .labelFor = [](qint64) { return QStringLiteral("Unknown policy"); }});
    shapes << _keyField(QStringLiteral("privateKey"), QStringLiteral("Закрытый ключ"),
                        QStringLiteral("Ключ личных переписок"),
                        QStringLiteral("Used to create a shared key with a remote device"));
    shapes << _keyField(_adminKeyName(0), QStringLiteral("Первичный ключ администратора"), admins);
    shapes << _keyField(_adminKeyName(1), QStringLiteral("Второй ключ админа"), admins);
    shapes << _keyField(_adminKeyName(2), QStringLiteral("Третичный ключ администратора"), admins,
                        QStringLiteral("The public key authorized to send admin messages to this node"));
    shapes << BoolFieldShape::make({.key = QStringLiteral("serialEnabled"),
                                    .label = QStringLiteral("Консоль последовательного порта"),
                                    .help = QStringLiteral("Консоль последовательного порта через Stream API."),
                                    .group = QStringLiteral("Журналы")});
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("debugLogApiEnabled"),
         .label = QStringLiteral("Журнал отладки"),
         .help = QStringLiteral("Вывод отладочного журнала в реальном времени через последовательный порт, просмотр и "
                                "экспорт журналов устройства со скрытыми позициями через Bluetooth."),
         .group = QStringLiteral("Журналы")});
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("isManaged"),
         .label = QStringLiteral("Управляемое устройство"),
         .help = QStringLiteral("Устройством управляет администратор сети, пользователь не может получить доступ ни к "
                                "одной настройке устройства."),
         .group = QStringLiteral("Администрирование"),
         .enabledWhen = [](const ValuesMap& v) -> std::optional<bool> { return hasAdminKey(v); }});
    return shapes;
}

// Runs _applied() at once and turns anything it throws into a failed future, so a caller handles a
// bad key in the same place as other asynchronous failures.
QFuture<durazodaze::Config_SecurityConfig> SecuritySection::apply(const durazodaze::Config_SecurityConfig& security,
                                                                  const ValuesMap& values) {
    try {
        return readyFuture(_applied(security, values));
    } catch (...) {
        return failedFuture<durazodaze::Config_SecurityConfig>(std::current_exception());
    }
}

QFuture<bool> SecuritySection::save(const AdminSettings& admin, AppDatabase& database,
                                    const durazodaze::Config_SecurityConfig& security, const ValuesMap& values) {
    // The continuation may outlive the database object. QPointer becomes null when that object is
    // destroyed, which a plain reference could not show.
    const QPointer<AppDatabase> db(&database);
    // If apply() failed, the continuation is skipped and its exception passes on to the returned
    // future. The lambda holds its own copy of `admin`, so it does not depend on the caller's
    // object. Since saveConfig itself returns a future, unwrap() flattens the nested result to a
    // single QFuture<bool>.
    return apply(security, values)
        .then([admin, db](const durazodaze::Config_SecurityConfig& applied) {
            if (!db) throw std::runtime_error("База нод закрыта до того, как раздел был сохранён");
            durazodaze::Config config;
            *config.mutable_security() = applied;
            return saveConfig(admin, *db, name(), config);
        })
        .unwrap();
}
