/*
 * Turns radio state, metrics and endpoint data into the strings, colours and rows that the
 * connection screen shows. The functions hold no state of their own and take the current time as
 * an argument instead of reading the clock. Unknown metrics become a dash rather than an error.
 * The row builders all fill a ConnectionRow, so lists from different sources share one shape.
 */
#include "connection/ui/connection_texts.h"

#include "core/proto/node_id.h"
#include "core/radio/radio_session.h"

#include <cmath>

namespace connection_texts {

QString stateText(RadioState state) {
    switch (state) {
        case RadioState::idle:
            return QStringLiteral("не подключено");
        case RadioState::connecting:
            return QStringLiteral("подключение");
        case RadioState::configuring:
            return QStringLiteral("получение конфигурации");
        case RadioState::loadingNodes:
            return QStringLiteral("загрузка нод");
        case RadioState::ready:
            return QStringLiteral("на связи");
        case RadioState::waitingReconnect:
            return QStringLiteral("ожидание переподключения");
    }
    // Reached only by a value outside the enumerators; with no default case, a compiler can warn
    // when a new state lacks a text.
    return {};
}

QColor stateColor(RadioState state) {
    switch (state) {
        case RadioState::idle:
            return QColor(0x9A, 0xA0, 0xA6);
        case RadioState::connecting:
        case RadioState::configuring:
        case RadioState::loadingNodes:
            return QColor(0xF2, 0x99, 0x00);
        case RadioState::ready:
            return QColor(0x34, 0xA8, 0x53);
        case RadioState::waitingReconnect:
            return QColor(0xD9, 0x30, 0x25);
    }
    return {};
}

QString elapsedText(const std::optional<QDateTime>& since, const QDateTime& now) {
    if (!since || !since->isValid()) return QStringLiteral("—");
    // A start later than now, as after the clock is set back, counts as zero instead of a negative
    // duration.
    const qint64 ms = std::max<qint64>(0, since->msecsTo(now));
    return formatDuration(std::chrono::milliseconds(ms));
}

QString batteryText(const std::optional<qint64>& level) {
    if (!level || *level < 0) return QStringLiteral("—");
    if (*level > 100) return QStringLiteral("Сеть");
    return QString::number(*level) + QLatin1Char('%');
}

// Uses the same limit as batteryText, so the two agree: 100 is still a charge, 101 is mains, and
// an unknown level is not mains.
bool batteryOnMains(const std::optional<qint64>& level) { return level && *level > 100; }

QString percentText(const std::optional<double>& value) {
    // NaN and infinity count as unknown too; 12.34 gives "12.3%".
    if (!value || !std::isfinite(*value)) return QStringLiteral("—");
    return QString::number(*value, 'f', 1) + QLatin1Char('%');
}

QString kindLabel(const QString& kindName) {
    const auto kind = endpointKindFromName(kindName);
    if (!kind) return kindName;
    switch (*kind) {
        case EndpointKind::ble:
            return QStringLiteral("BLE");
        case EndpointKind::tcp:
            return QStringLiteral("TCP");
        case EndpointKind::serial:
            return QStringLiteral("USB");
    }
    return kindName;
}

std::optional<Endpoint> typedTcpEndpoint(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const HostPort split = splitHostPort(trimmed);
    if (split.host.isEmpty()) return std::nullopt;
    // NetNode builds the address, so a typed endpoint is written the same way as a discovered one
    // in netRow.
    const NetNode node{QString(), split.host, split.port};
    return Endpoint(EndpointKind::tcp, node.address());
}

ConnectionRow recentRow(const RecentConnection& recent) {
    ConnectionRow row;
    // Kind and address together identify the endpoint, so the same address under two kinds stays
    // two rows.
    row.key = recent.kind + QLatin1Char('\n') + recent.address;
    row.kind = recent.kind;
    row.address = recent.address;
    row.name = recent.name;
    row.title = recent.name.isEmpty() ? recent.address : recent.name;
    row.subtitle = kindLabel(recent.kind);
    // Without a name the address is already the title, so it is not repeated: "TCP" alone, against
    // "TCP · address" with a name.
    if (!recent.name.isEmpty()) row.subtitle += QStringLiteral(" · ") + recent.address;
    // Keeps the low 32 bits, so a number held as negative gives its unsigned form: -1 becomes
    // 0xFFFFFFFF.
    if (recent.nodeNum) row.detail = nodeIdString(quint64(*recent.nodeNum) & 0xFFFFFFFFull);
    return row;
}

ConnectionRow netRow(const NetNode& node) {
    ConnectionRow row;
    row.key = node.address();
    row.kind = QStringLiteral("tcp");
    row.address = node.address();
    row.name = node.title;
    row.title = node.title;
    row.subtitle = node.address();
    return row;
}

ConnectionRow bleRow(const BleScanResult& result) {
    ConnectionRow row;
    row.key = result.deviceId;
    row.kind = QStringLiteral("ble");
    row.address = result.deviceId;
    row.title = result.name.isEmpty() ? result.deviceId : result.name;
    // Unlike recentRow, which leaves the name empty, a nameless device passes its id on as the
    // name.
    row.name = row.title;
    row.subtitle = result.deviceId + QStringLiteral(" · RSSI ") +
                   (result.rssi ? QString::number(*result.rssi) : QStringLiteral("?"));
    return row;
}

ConnectionRow serialRow(const SerialPortInfo& port) {
    ConnectionRow row;
    row.key = port.name;
    row.kind = QStringLiteral("serial");
    row.address = port.name;
    row.name = port.title;
    row.title = port.title;
    row.subtitle = port.subtitle;
    return row;
}

QString portsTitle(const std::optional<qsizetype>& count) {
    if (!count) return QStringLiteral("Поиск портов…");
    if (*count == 0) return QStringLiteral("Портов не найдено");
    return QStringLiteral("Портов: ") + QString::number(*count);
}

}  // namespace connection_texts
