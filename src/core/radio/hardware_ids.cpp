/*
 * Turns what the radio reported, each part of it optional, into labelled values. rows() works the
 * table out afresh on every call from the constructor's arguments, and asText() joins those same
 * rows, so a changed row shows in both.
 */
#include "core/radio/hardware_ids.h"

#include "core/proto/enum_values.h"
#include "core/proto/node_id.h"

#include <QStringList>

#include <utility>

namespace {

const QString _none = QStringLiteral("нет");
const QString _unknown = QStringLiteral("\u2014");

QString _orNone(const QString& value) { return value.isEmpty() ? _none : value; }

// Copies by length, since binary ids may contain zero bytes.
QByteArray _bytes(const std::string& bytes) { return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())); }

}  // namespace

HardwareIds::HardwareIds(std::optional<durazodaze::MyNodeInfo> myInfo, std::optional<durazodaze::User> user,
                         std::optional<durazodaze::DeviceMetadata> metadata, std::optional<QString> connection)
    : _myInfo(std::move(myInfo)),
      _user(std::move(user)),
      _metadata(std::move(metadata)),
      _connection(std::move(connection)) {}

QString HardwareIds::hex(const QByteArray& bytes, const QString& sep) {
    QStringList digits;
    digits.reserve(bytes.size());
    for (const char byte : bytes) {
        // The cast keeps a byte such as 0xff from being read as -1 where char is signed; the width
        // of 2 keeps 0x0a as "0a".
        digits.append(QStringLiteral("%1").arg(static_cast<quint8>(byte), 2, 16, QLatin1Char('0')));
    }
    return digits.join(sep);
}

QList<HardwareIds::Row> HardwareIds::rows() const {
    const QString nodeId = _myInfo ? nodeIdString(_myInfo->my_node_num()) : QString();
    const QByteArray mac = _user ? _bytes(_user->macaddr()) : QByteArray();
    const QByteArray deviceId = _myInfo ? _bytes(_myInfo->device_id()) : QByteArray();

    QString model;
    if (_metadata) {
        // Metadata wins whenever it is present; the user record is consulted only without it, not
        // when the metadata's model is unset.
        model = enumName(_metadata->hw_model());
    } else if (_user) {
        model = enumName(_user->hw_model());
    }

    QString macMatches = _unknown;
    // Only a full six-byte MAC and a known node number can be compared; otherwise the dash stays.
    if (mac.size() == 6 && _myInfo) {
        // Compares the last four MAC bytes with the id without its "!": 10:20:a1:b2:c3:d4 matches
        // "!a1b2c3d4". Here "нет" means a mismatch, not a missing value.
        macMatches = hex(mac).right(8) == nodeId.mid(1) ? QStringLiteral("да") : _none;
    }

    // The last two rows bypass _orNone: a missing device id shows a length of 0, while a missing
    // reboot count shows the dash, as 0 is a real count.
    return {
        {QStringLiteral("Подключение"), _orNone(_connection.value_or(QString()))},
        {QStringLiteral("Node id"), _orNone(nodeId)},
        {QStringLiteral("Прошивка"),
         _orNone(_metadata ? QString::fromStdString(_metadata->firmware_version()) : QString())},
        {QStringLiteral("Модель (hw_model)"), _orNone(model)},
        {QStringLiteral("pio_env"), _orNone(_myInfo ? QString::fromStdString(_myInfo->pio_env()) : QString())},
        {QStringLiteral("MAC (User.macaddr)"), _orNone(hex(mac, QStringLiteral(":")))},
        {QStringLiteral("Хвост MAC = node id"), macMatches},
        {QStringLiteral("device_id (MyNodeInfo)"), _orNone(hex(deviceId))},
        {QStringLiteral("Длина device_id"), QString::number(deviceId.size()) + QStringLiteral(" байт")},
        {QStringLiteral("Перезагрузок"), _myInfo ? QString::number(_myInfo->reboot_count()) : _unknown},
    };
}

QString HardwareIds::asText() const {
    QStringList lines;
    for (const Row& row : rows()) {
        lines.append(row.first + QStringLiteral(": ") + row.second);
    }
    return lines.join(QLatin1Char('\n'));
}
