#pragma once

#include "connection/ui/connection_row.h"
#include "core/radio/radio_state.h"
#include "core/transport/ble_central.h"
#include "core/transport/endpoint.h"
#include "core/transport/net_node.h"
#include "core/transport/serial_port_info.h"
#include "store/tables/recent_connection.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

// The texts of the connection screen, as plain functions of what they show.
namespace connection_texts {

// "не подключено", "подключение", "получение конфигурации", "загрузка нод", "на связи",
// "ожидание переподключения".
QString stateText(RadioState state);
// The colour of the state's dot: grey idle, orange on the way (connecting, configuring, loading
// nodes), green ready, red waiting to reconnect.
QColor stateColor(RadioState state);

// The time from `since` to `now` as a duration ("1ч 2м 5с"); "—" without a start.
QString elapsedText(const std::optional<QDateTime>& since, const QDateTime& now);

// The own battery: "—" when unknown, "57%" from 0 to 100, "Сеть" above 100 (mains power).
QString batteryText(const std::optional<qint64>& level);
bool batteryOnMains(const std::optional<qint64>& level);
// A utilisation with one decimal and "%": "12.3%"; "—" when unknown.
QString percentText(const std::optional<double>& value);

// "BLE", "TCP" or "USB" for a stored kind name; the name itself for an unknown one.
QString kindLabel(const QString& kindName);

// The endpoint of the typed address: host and port (4403 when missing or not a number), the host
// in brackets when it holds ":"; none for a blank text.
std::optional<Endpoint> typedTcpEndpoint(const QString& text);

ConnectionRow recentRow(const RecentConnection& recent);
ConnectionRow netRow(const NetNode& node);
ConnectionRow bleRow(const BleScanResult& result);
ConnectionRow serialRow(const SerialPortInfo& port);

// The serial card's title: "Поиск портов…" until a listing succeeded, "Портов не найдено",
// "Портов: N".
QString portsTitle(const std::optional<qsizetype>& count);

}  // namespace connection_texts
