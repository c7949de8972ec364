#pragma once

#include "core/radio/radio_state.h"
#include "mirror/mirror_state.h"

#include <QColor>
#include <QString>

#include <optional>

// The three steps of a link as the app bar's badge shows it.
enum class LinkLevel { connecting, connected, disconnected };

// ready → connected, idle → disconnected, everything between → connecting.
LinkLevel linkLevel(RadioState state);
// The mirror feed: connected → connected, waiting → disconnected, idle and connecting → connecting.
LinkLevel mirrorLinkLevel(MirrorState state);
// Amber #F2B705, green #34C759, red #FF453A.
QColor linkLevelColor(LinkLevel level);
// The radio's part of the badge tooltip: "подключение", "подключена", "не подключена".
QString radioLinkText(LinkLevel level);
// The mirror's tooltip: "Зеркало: " + "подключение", "на связи" or "нет связи".
QString mirrorLinkTooltip(LinkLevel level);
// The radio part's tooltip: the long name (the short name when it is empty), ": " and the level.
QString radioLinkTooltip(const QString& longName, const QString& shortName, LinkLevel level);

// The shell's status dot: colour and tooltip of each radio state.
QColor radioStateColor(RadioState state);
QString radioStateTooltip(RadioState state);

// The status of the background keep-alive service.
struct KeepAliveStatus {
    QString text;
    QString title;

    bool operator==(const KeepAliveStatus& other) const = default;
};

// None while idle; otherwise "Подключено", "Отключено" (waiting to reconnect) or "Подключение",
// with " · MQTT: " and the proxy's status when one is given; the title "Tarvolt Mesh", with
// ": " and the target's title when there is one.
std::optional<KeepAliveStatus> keepAliveStatus(RadioState state, const std::optional<QString>& targetTitle,
                                               const std::optional<QString>& mqttStatus);
