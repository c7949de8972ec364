/*
 * Turns the radio's stored MQTT section, channel slots and LoRa section into one broker target
 * with its topic filters. `from` takes the address apart in steps: the scheme first, then the
 * path, then the port, so each step sees only what the one before has left. TLS is settled next,
 * since the default port and the WebSocket scheme both depend on it. Nothing is kept between
 * calls, and `qHash` feeds on the same fields that the defaulted equality compares.
 */
#include "mqtt/mqtt_proxy_config.h"

#include "core/proto/channel_names.h"
#include "mqtt/mqtt_public_server.h"

#include <QHashFunctions>

namespace {

constexpr qint64 disabledRole = 0;
constexpr qint64 primaryRole = 1;

// The port after the last colon: a decimal number from 1 to 65535, else none (the default
// port is used).
std::optional<int> _port(const QString& text) {
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    if (!ok || port < 1 || port > 65535) return std::nullopt;
    return port;
}

// The channel settings of a slot, none when the slot stores none or they cannot be read.
std::optional<durazodaze::ChannelSettings> _settings(const MeshChannel& channel) {
    if (!channel.settings) return std::nullopt;
    durazodaze::ChannelSettings settings;
    // Zero stored bytes parse as a message with default values; downlink is then off and `from`
    // skips the slot.
    if (!settings.ParseFromArray(channel.settings->constData(), int(channel.settings->size()))) return std::nullopt;
    return settings;
}

}  // namespace

bool MqttProxyConfig::wanted(const durazodaze::ModuleConfig_MQTTConfig& mqtt) {
    return mqtt.enabled() && mqtt.proxy_to_client_enabled();
}

MqttProxyConfig MqttProxyConfig::from(const durazodaze::ModuleConfig_MQTTConfig& mqtt,
                                      const QList<MeshChannel>& channels,
                                      const std::optional<durazodaze::Config_LoRaConfig>& lora) {
    const QString publicHost = QString::fromLatin1(MqttPublicServer::host);

    QString rest = QString::fromStdString(mqtt.address()).trimmed();
    // Remembered before the public host is filled in, because the choice of credentials at the end
    // depends on it: a public host that was typed in still uses the section's own user name and
    // password.
    const bool addressGiven = !rest.isEmpty();
    if (!addressGiven) rest = publicHost;

    QString scheme;
    const qsizetype schemeEnd = rest.indexOf(QLatin1String("://"));
    if (schemeEnd >= 0) {
        scheme = rest.left(schemeEnd).toLower();
        rest = rest.mid(schemeEnd + 3);
    }

    QString path;
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        path = rest.mid(slash);
        rest = rest.left(slash);
    }

    QString host = rest;
    std::optional<int> explicitPort;
    const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = rest.left(colon);
        // "h:abc" still gives the host "h"; only the port falls back to its default.
        explicitPort = _port(rest.mid(colon + 1));
    }

    MqttProxyConfig config;
    config.webSocket = scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
    const bool encryptedScheme = scheme == QLatin1String("ssl") || scheme == QLatin1String("mqtts") ||
                                 scheme == QLatin1String("wss") || scheme == QLatin1String("tls");
    const bool plainScheme =
        scheme == QLatin1String("tcp") || scheme == QLatin1String("mqtt") || scheme == QLatin1String("ws");
    config.tls = host.toLower() == publicHost.toLower() || encryptedScheme || (!plainScheme && mqtt.tls_enabled());

    if (explicitPort)
        config.port = *explicitPort;
    else if (config.webSocket)
        config.port = config.tls ? 443 : 80;
    else
        config.port = config.tls ? 8883 : 1883;

    const QString root = mqtt.root().empty() ? QStringLiteral("msh") : QString::fromStdString(mqtt.root());
    const QString presetName = lora ? modemPresetName(*lora) : QStringLiteral("LongFast");
    for (const MeshChannel& channel : channels) {
        if (channel.role == disabledRole) continue;
        const std::optional<durazodaze::ChannelSettings> settings = _settings(channel);
        if (!settings || !settings->downlink_enabled()) continue;
        QString name = channel.name;
        if (name.isEmpty() && channel.role == primaryRole) name = presetName;
        if (name.isEmpty()) continue;
        // The root "msh" and the name "LongFast" give "msh/2/e/LongFast/+"; the "+" matches
        // exactly one further topic level.
        config.topics.append(root + QStringLiteral("/2/e/") + name + QStringLiteral("/+"));
        if (mqtt.json_enabled()) config.topics.append(root + QStringLiteral("/2/json/") + name + QStringLiteral("/+"));
    }
    // Added outside the loop, so the list has one filter even when no channel slot qualifies.
    config.topics.append(root + QStringLiteral("/2/e/PKI/+"));

    if (config.webSocket)
        config.host = (config.tls ? QStringLiteral("wss") : QStringLiteral("ws")) + QStringLiteral("://") + host + path;
    else
        config.host = host;

    if (addressGiven) {
        config.username = QString::fromStdString(mqtt.username());
        config.password = QString::fromStdString(mqtt.password());
    } else {
        config.username = QString::fromLatin1(MqttPublicServer::userName);
        config.password = QString::fromLatin1(MqttPublicServer::password);
    }
    return config;
}

QString MqttProxyConfig::description() const {
    return host + QLatin1Char(':') + QString::number(port) + (tls ? QStringLiteral(" TLS") : QString());
}

QString MqttProxyConfig::toString() const {
    // The texts for %3 to %7 go in with a single call, which replaces them in one pass, so a user
    // name that holds "%6" is shown as it is.
    return QStringLiteral(
               "MqttProxyConfig(host %1, port %2, tls %3, webSocket %4, username \"%5\", password %6, "
               "topics [%7])")
        .arg(host)
        .arg(port)
        .arg(tls ? QStringLiteral("on") : QStringLiteral("off"),
             webSocket ? QStringLiteral("on") : QStringLiteral("off"), username,
             password.isEmpty() ? QStringLiteral("none") : QStringLiteral("***"), topics.join(QStringLiteral(", ")));
}

size_t qHash(const MqttProxyConfig& config, size_t seed) {
    // The line break between topics keeps the lists "a", "b" and "ab" apart; the order of the
    // topics counts, as it does for equality.
    return qHashMulti(seed, config.host, config.port, config.tls, config.webSocket, config.username, config.password,
                      config.topics.join(QLatin1Char('\n')));
}
