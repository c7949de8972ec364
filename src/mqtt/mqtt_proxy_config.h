#pragma once

#include "core/proto/messages.h"
#include "store/tables/mesh_channel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Where the MQTT client proxy connects and what it subscribes: the broker target derived from
// the radio's stored MQTT module section, its channel slots and its LoRa section. A plain value
// compared by value, so the proxy reconnects only when the target really changes.
struct MqttProxyConfig {
    // Broker host name; for a WebSocket target the whole address without the port: "ws://" or
    // "wss://", the host and the path.
    QString host;
    int port = 0;
    // The connection is encrypted (for a WebSocket target: the "wss" scheme).
    bool tls = false;
    // MQTT over WebSocket.
    bool webSocket = false;
    // User name of the CONNECT packet; empty: no authentication.
    QString username;
    QString password;
    // Topic filters to subscribe, in order; the direct-message filter comes last.
    QStringList topics;

    // Whether the radio asks the client to be its MQTT proxy: the module is enabled and
    // proxy-to-client is on.
    static bool wanted(const durazodaze::ModuleConfig_MQTTConfig& mqtt);

    // The target for the radio's MQTT section, its channel slots ordered by index and its LoRa
    // section (none when none is stored).
    //
    // The address is read as [scheme "://"] host [":" port] ["/" path]. An empty address means
    // the mesh project's public server with its public account. TLS is on for the public server,
    // for the schemes ssl, mqtts, wss and tls, and otherwise with the radio's TLS flag unless
    // the scheme is tcp, mqtt or ws. A missing or unreadable port gives 443 (WebSocket with
    // TLS), 80 (WebSocket), 8883 (TLS) or 1883. The path is kept only for WebSocket targets.
    //
    // Topics: for each enabled slot with stored settings and downlink on, root + "/2/e/" + name
    // + "/+" (and root + "/2/json/" + name + "/+" with JSON on), where an unnamed primary
    // channel takes the modem preset's name ("LongFast" without a LoRa section) and other
    // unnamed slots add nothing; root + "/2/e/PKI/+" always last. The root is "msh" unless the
    // section names one.
    static MqttProxyConfig from(const durazodaze::ModuleConfig_MQTTConfig& mqtt, const QList<MeshChannel>& channels,
                                const std::optional<durazodaze::Config_LoRaConfig>& lora);

    // host + ":" + port, and " TLS" for an encrypted target ("h:8883 TLS"). Carries no
    // credentials; used in journal lines.
    QString description() const;

    // Every field for test output, with the password replaced by "***" when one is set.
    QString toString() const;

    bool operator==(const MqttProxyConfig& other) const = default;
};

size_t qHash(const MqttProxyConfig& config, size_t seed = 0);
