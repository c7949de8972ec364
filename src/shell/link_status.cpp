/*
 * Translates radio and mirror states into the levels, colours and Russian texts the shell shows.
 * The badge goes through two steps, state to level and level to colour or text, while the
 * keep-alive notice is worded straight from the radio state, so the two can differ for the same
 * state.
 */
#include "shell/link_status.h"

#include "connection/ui/connection_texts.h"

// Each step on the way to ready counts as connecting, and so does waiting to reconnect; only idle
// is disconnected.
LinkLevel linkLevel(RadioState state) {
    switch (state) {
        case RadioState::ready:
            return LinkLevel::connected;
        case RadioState::idle:
            return LinkLevel::disconnected;
        case RadioState::connecting:
        case RadioState::configuring:
        case RadioState::loadingNodes:
        case RadioState::waitingReconnect:
            return LinkLevel::connecting;
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new state is not handled.
    return LinkLevel::disconnected;
}

// Unlike the radio, a mirror that is waiting counts as disconnected, and an idle one as
// connecting.
LinkLevel mirrorLinkLevel(MirrorState state) {
    switch (state) {
        case MirrorState::connected:
            return LinkLevel::connected;
        case MirrorState::waiting:
            return LinkLevel::disconnected;
        case MirrorState::idle:
        case MirrorState::connecting:
            return LinkLevel::connecting;
    }
    return LinkLevel::connecting;
}

QColor linkLevelColor(LinkLevel level) {
    switch (level) {
        case LinkLevel::connecting:
            return QColor(0xF2, 0xB7, 0x05);
        case LinkLevel::connected:
            return QColor(0x34, 0xC7, 0x59);
        case LinkLevel::disconnected:
            return QColor(0xFF, 0x45, 0x3A);
    }
    return {};
}

QString radioLinkText(LinkLevel level) {
    switch (level) {
        case LinkLevel::connecting:
            return QStringLiteral("подключение");
        case LinkLevel::connected:
            return QStringLiteral("подключена");
        case LinkLevel::disconnected:
            return QStringLiteral("не подключена");
    }
    return {};
}

QString mirrorLinkTooltip(LinkLevel level) {
    switch (level) {
        case LinkLevel::connecting:
            return QStringLiteral("Зеркало: подключение");
        case LinkLevel::connected:
            return QStringLiteral("Зеркало: на связи");
        case LinkLevel::disconnected:
            return QStringLiteral("Зеркало: нет связи");
    }
    return {};
}

// Without a long name the short one stands in: "" and "AB" at connected give "AB: подключена".
QString radioLinkTooltip(const QString& longName, const QString& shortName, LinkLevel level) {
    return (longName.isEmpty() ? shortName : longName) + QStringLiteral(": ") + radioLinkText(level);
}

// The same colours as the connection screen's status dot.
QColor radioStateColor(RadioState state) { return connection_texts::stateColor(state); }

// The same words as the connection screen's state line.
QString radioStateTooltip(RadioState state) { return connection_texts::stateText(state); }

std::optional<KeepAliveStatus> keepAliveStatus(RadioState state, const std::optional<QString>& targetTitle,
                                               const std::optional<QString>& mqttStatus) {
    // Idle must leave here, or the default case below would word it as connecting. No status is
    // also what KeepAliveFeed passes on then.
    if (state == RadioState::idle) return std::nullopt;
    KeepAliveStatus status;
    switch (state) {
        case RadioState::ready:
            status.text = QStringLiteral("Подключено");
            break;
        // Worded as disconnected here, though linkLevel shows the same state as connecting.
        case RadioState::waitingReconnect:
            status.text = QStringLiteral("Отключено");
            break;
        default:
            status.text = QStringLiteral("Подключение");
            break;
    }
    // With ready and an MQTT text of "ok" the line reads "Подключено · MQTT: ok"; without a text
    // the MQTT part is left out.
    if (mqttStatus) status.text += QStringLiteral(" · MQTT: ") + *mqttStatus;
    status.title = QStringLiteral("Tarvolt Mesh");
    // A missing and an empty title are treated alike, so no colon is left dangling after the
    // program's name.
    if (targetTitle && !targetTitle->isEmpty()) status.title += QStringLiteral(": ") + *targetTitle;
    return status;
}
