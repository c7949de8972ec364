/*
 * Words a radio frame by finding which payload member is set and describing that member's fields,
 * with packets and log records handed to their own functions. The private flag travels down to the
 * parts whose wording depends on it, and describeFromRadio passes the finished private line
 * through redactNodeLog as a last step. A direct call of describePacket gets no such pass: there
 * the flag only swaps a message text for its size. describeLogRecord takes no flag, so a caller
 * that needs the private form has to redact its result.
 */
#include "core/radio/frame_description.h"

#include "core/proto/enum_values.h"
#include "core/proto/node_id.h"
#include "core/proto/oneof_members.h"
#include "core/proto/section_members.h"
#include "core/radio/journal_redaction.h"

namespace {

// The explicit length keeps bytes that follow a zero byte; invalid UTF-8 turns into replacement
// characters.
QString _text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Cuts the end only, so leading indentation stays: "  ok \r\n" becomes "  ok", and a text of
// blanks becomes empty.
QString _withoutTrailingSpace(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) {
        --end;
    }
    return text.left(end);
}

// The private form drops the name here, giving "канал 1 SECONDARY", because redactNodeLog finds
// channel names by a Latin key with "=" or ":" and would not recognise this wording.
QString _channel(const durazodaze::Channel& channel, bool privateForm) {
    QString text =
        QStringLiteral("канал ") + QString::number(channel.index()) + QLatin1Char(' ') + enumName(channel.role());
    if (!privateForm) {
        text += QStringLiteral(" \u00AB") + _text(channel.settings().name()) + QStringLiteral("\u00BB");
    }
    return text;
}

}  // namespace

namespace {

QString _describe(const durazodaze::FromRadio& frame, bool privateForm) {
    const FromRadio_PayloadVariant member = payloadVariant(frame);
    switch (member) {
        case FromRadio_PayloadVariant::packet:
            return describePacket(frame.packet(), privateForm);
        case FromRadio_PayloadVariant::myInfo:
            return QStringLiteral("моя нода ") + nodeIdString(frame.my_info().my_node_num());
        case FromRadio_PayloadVariant::nodeInfo: {
            const auto& node = frame.node_info();
            return nodeIdString(node.num()) + QLatin1Char(' ') + _text(node.user().long_name()) + QStringLiteral(" (") +
                   _text(node.user().short_name()) + QLatin1Char(')');
        }
        case FromRadio_PayloadVariant::config:
            return QStringLiteral("config ") + variantName(payloadVariant(frame.config()));
        case FromRadio_PayloadVariant::logRecord: {
            // The private form of a log line meets redactNodeLog again in describeFromRadio. That
            // changes nothing more, since redaction already repeats until its result is stable.
            const QString text = describeLogRecord(frame.log_record());
            return privateForm ? redactNodeLog(text) : text;
        }
        case FromRadio_PayloadVariant::configCompleteId:
            return QStringLiteral("конфигурация получена (id ") + QString::number(frame.config_complete_id()) +
                   QLatin1Char(')');
        case FromRadio_PayloadVariant::rebooted:
            return QStringLiteral("нода перезагрузилась");
        case FromRadio_PayloadVariant::moduleConfig:
            return QStringLiteral("module config ") + variantName(payloadVariant(frame.module_config()));
        case FromRadio_PayloadVariant::channel:
            return _channel(frame.channel(), privateForm);
        case FromRadio_PayloadVariant::queueStatus:
            return QStringLiteral("очередь: свободно ") + QString::number(frame.queue_status().free()) +
                   QLatin1Char('/') + QString::number(frame.queue_status().maxlen());
        case FromRadio_PayloadVariant::metadata:
            return QStringLiteral("прошивка ") + _text(frame.metadata().firmware_version());
        case FromRadio_PayloadVariant::mqttClientProxyMessage: {
            // A topic names the channel it belongs to, which the file must not reveal.
            const QString topic = _text(frame.mqtt_client_proxy_message().topic());
            // The topic has no "key=" for redactNodeLog to find, so its channel segment is
            // replaced by position: "msh/2/e/Home/!a1b2c3d4" becomes "msh/2/e/…/!a1b2c3d4".
            return QStringLiteral("MQTT proxy ") + (privateForm ? redactMqttTopic(topic) : topic);
        }
        case FromRadio_PayloadVariant::fileInfo:
            return QStringLiteral("файл ") + _text(frame.file_info().file_name()) + QStringLiteral(" (") +
                   QString::number(frame.file_info().size_bytes()) + QStringLiteral(" байт)");
        case FromRadio_PayloadVariant::clientNotification:
            return QStringLiteral("уведомление: ") + _text(frame.client_notification().message());
        case FromRadio_PayloadVariant::deviceuiConfig:
            return QStringLiteral("настройки экрана (deviceUIConfig)");
        // Members without wording of their own share the fallback with an empty frame and show
        // only the member's name. Listing them instead of using a default lets a compiler warn
        // when the enumeration grows.
        case FromRadio_PayloadVariant::xmodemPacket:
        case FromRadio_PayloadVariant::lockdownStatus:
        case FromRadio_PayloadVariant::regionPresets:
        case FromRadio_PayloadVariant::notSet:
            break;
    }
    return QStringLiteral("FromRadio ") + variantName(member);
}

}  // namespace

QString describeFromRadio(const durazodaze::FromRadio& frame, bool privateForm) {
    // Names, notices and file names are the radio's free text too: whatever coordinates or channel
    // names they carry are hidden in the private form like those of the radio's log.
    return privateForm ? redactNodeLog(_describe(frame, true)) : _describe(frame, false);
}

QString describePacket(const durazodaze::MeshPacket& packet, bool privateForm) {
    // Broadcast is tested first because nodeIdString would write that number like an ordinary node
    // id.
    QString text = nodeIdString(packet.from()) + QStringLiteral(" \u2192 ") +
                   (packet.to() == broadcastNodeNum ? QStringLiteral("^all") : nodeIdString(packet.to()));
    // With neither a decoded nor an encrypted payload, nothing is added after the destination at
    // this step.
    if (packet.has_decoded()) {
        const auto& data = packet.decoded();
        text += QLatin1Char(' ') + enumName(data.portnum());
        // Other ports show their name only, in both forms; their payload is never printed.
        if (data.portnum() == durazodaze::TEXT_MESSAGE_APP) {
            if (privateForm) {
                // The size counts UTF-8 bytes, not letters: "привет" has 6 letters and gives
                // "(текст, 12 байт)".
                text += QStringLiteral(" (текст, ") + QString::number(data.payload().size()) + QStringLiteral(" байт)");
            } else {
                text += QStringLiteral(": ") + _text(data.payload());
            }
        }
    } else if (packet.has_encrypted()) {
        text += QStringLiteral(" (зашифровано)");
    }
    // Zero is also what an unset field reads as, so it counts as no measurement.
    if (packet.rx_rssi() != 0) {
        text += QStringLiteral(" rssi ") + QString::number(packet.rx_rssi());
    }
    if (packet.via_mqtt()) {
        text += QStringLiteral(" via MQTT");
    }
    return text;
}

QString describeLogRecord(const durazodaze::LogRecord& record) {
    QString text;
    if (record.level() != durazodaze::LogRecord_Level_UNSET) {
        text += enumName(record.level()) + QLatin1Char(' ');
    }
    if (!record.source().empty()) {
        text += QLatin1Char('[') + _text(record.source()) + QStringLiteral("] ");
    }
    // Only the message is trimmed, so a blank message after level INFO leaves "INFO " with its
    // space.
    return text + _withoutTrailingSpace(_text(record.message()));
}
