/*
 * Turns node data into the Russian texts, the colours and the yes-or-no decisions behind the node
 * pages. The functions keep no state of their own, and texts that depend on the current moment get
 * it from the caller. An optional value that is absent usually drops its item from a joined line
 * or list instead of leaving a gap. Some results decide more than wording: wantsMirrorDetail, for
 * one, controls whether the node page starts a mirror fetch.
 */
#include "nodes/ui/node_texts.h"

#include "mesh/direct_block.h"
#include "nodes/hardware_catalogue.h"

namespace node_texts {

// Tested from the strongest down with inclusive limits: -114 is good, -115 fair, -120 bad and -126
// none.
SignalQuality rssiQuality(qint64 rssi) {
    if (rssi >= -114) return SignalQuality::good;
    if (rssi >= -119) return SignalQuality::fair;
    if (rssi >= -125) return SignalQuality::bad;
    return SignalQuality::none;
}

QColor qualityColor(SignalQuality quality) {
    switch (quality) {
        case SignalQuality::good:
            return QColor(0x4C, 0xAF, 0x50);
        case SignalQuality::fair:
            return QColor(0xFF, 0xA0, 0x00);
        case SignalQuality::bad:
            return QColor(0xFF, 0x57, 0x22);
        case SignalQuality::none:
            // Falls to the colour after the switch, which also serves a value outside the enum.
            // With no default label, compilers can warn about an enumerator left out.
            break;
    }
    return QColor(0xF4, 0x43, 0x36);
}

QString listTitle(bool ready, int shown, int total) {
    if (!ready) return QStringLiteral("Ноды");
    // 12 shown of 12 reads "Ноды (12)", while 5 of 12 reads "Ноды (5 из 12)".
    if (shown == total) return QStringLiteral("Ноды (%1)").arg(total);
    return QStringLiteral("Ноды (%1 из %2)").arg(shown).arg(total);
}

QString listEmptyText(int shown, int total) {
    // The total goes first: with no nodes at all shown is 0 as well, and the other order would
    // blame the filter for an empty list.
    if (total == 0) return QStringLiteral("Нод пока нет.\nПодключитесь к своей ноде.");
    if (shown == 0) return QStringLiteral("Под фильтр ничего не подходит");
    return {};
}

QString nodeIdText(qint64 num) {
    // Eight hex digits padded with zeros, so 255 becomes "!000000ff"; the cast keeps the low 32
    // bits, which bounds the width.
    return QStringLiteral("!") + QStringLiteral("%1").arg(quint32(num), 8, 16, QLatin1Char('0'));
}

QString nodeTitle(const Node& node) { return node.longName.isEmpty() ? nodeIdText(node.num) : node.longName; }

// The node's own preset wins, and a node on the radio without one borrows ours. A node known only
// from elsewhere gets no preset, so no guess is shown for it.
std::optional<QString> effectivePreset(const Node& node, const QString& ownPreset) {
    if (node.modemPreset && !node.modemPreset->isEmpty()) return node.modemPreset;
    if (node.onRadio) return ownPreset;
    return std::nullopt;
}

QString rowFirstLine(const Node& node, const NodeLayout& layout, const std::optional<QString>& preset) {
    QStringList items;
    if (layout.shows(NodeRowField::id)) items << nodeIdText(node.num);
    if (layout.shows(NodeRowField::role)) items << roleName(node.role);
    if (layout.shows(NodeRowField::preset) && preset) items << *preset;
    // Model 0 is left out of the row, though detailsPairs still names it.
    if (layout.shows(NodeRowField::hardware) && node.hwModel != 0) items << hardwareName(node.hwModel);
    if (layout.shows(NodeRowField::firmware) && node.firmwareVersion && !node.firmwareVersion->isEmpty())
        items << shortFirmware(*node.firmwareVersion);
    return items.join(QStringLiteral(" · "));
}

QString snrWord(SignalQuality quality) {
    switch (quality) {
        case SignalQuality::good:
            return QStringLiteral("хороший");
        case SignalQuality::fair:
            return QStringLiteral("средний");
        case SignalQuality::bad:
            return QStringLiteral("плохой");
        case SignalQuality::none:
            break;
    }
    return QStringLiteral("на грани");
}

QString batteryText(const std::optional<qint64>& level, const std::optional<double>& voltage) {
    // The level decides alone: a voltage without a level gives an empty text.
    if (!level) return {};
    // 100 is still a percentage and 101 already reads "от сети". A level of 87 with 4.1 volts
    // gives "87%, 4.10 В".
    QString text = *level > 100 ? QStringLiteral("от сети") : QString::number(*level) + QLatin1Char('%');
    if (voltage) text += QStringLiteral(", ") + QString::number(*voltage, 'f', 2) + QStringLiteral(" В");
    return text;
}

QString nodeSourceText(const Node& node) {
    if (node.onRadio && node.onMirror) return QStringLiteral("Радио + Зеркало");
    if (node.onRadio) return QStringLiteral("Радио");
    if (node.onMirror) return QStringLiteral("Зеркало");
    return QStringLiteral("—");
}

// The order of the calls is the order on the page. Role, model, number, source and encryption are
// added for every node; the other pairs depend on the node's data.
QList<QPair<QString, QString>> detailsPairs(const Node& node, Instant now) {
    QList<QPair<QString, QString>> pairs;
    auto add = [&](const char* label, const QString& value) { pairs.append({QString::fromUtf8(label), value}); };
    add("Роль", roleTitle(node.role));
    add("Модель", hardwareName(node.hwModel));
    add("Номер", QString::number(quint32(node.num)));
    if (node.firmwareVersion && !node.firmwareVersion->isEmpty()) add("Прошивка", *node.firmwareVersion);
    if (node.firstHeard) add("Первое обнаружение", lastHeardText(*node.firstHeard, now));
    if (node.lastHeard) add("Слышали", lastHeardText(*node.lastHeard, now));
    if (node.hopsAway) add("Хопов", QString::number(*node.hopsAway));
    if (node.snr)
        add("SNR", QString::number(*node.snr, 'f', 1) + QStringLiteral(" дБ, ") +
                       snrWord(snrQuality(node.modemPreset, *node.snr)));
    if (node.rssi) add("RSSI", QString::number(*node.rssi) + QStringLiteral(" дБм"));
    if (node.uptimeSeconds) add("Аптайм", uptimeText(*node.uptimeSeconds));
    if (node.batteryLevel) add("Батарея", batteryText(node.batteryLevel, node.voltage));
    if (node.channelUtilization) add("ChUtil", QString::number(*node.channelUtilization, 'f', 1) + QLatin1Char('%'));
    if (node.airUtilTx) add("AirUtil", QString::number(*node.airUtilTx, 'f', 1) + QLatin1Char('%'));
    if (node.modemPreset && !node.modemPreset->isEmpty()) add("Пресет", *node.modemPreset);
    add("Источник", nodeSourceText(node));
    // An empty key counts as no key, the same test the row and the page use.
    add("Шифрование",
        node.publicKey && !node.publicKey->isEmpty() ? QStringLiteral("PKI") : QStringLiteral("нет ключа"));
    if (node.hasXeddsaSigned) add("Подпись", QStringLiteral("XEdDSA"));
    if (node.isUnmessagable) add("Сообщения", QStringLiteral("Неконтролируемый"));
    return pairs;
}

QString headerLine(const Node& node, Instant now) {
    QStringList items;
    if (node.lastHeard) items << lastHeardText(*node.lastHeard, now);
    if (node.hopsAway)
        items << (*node.hopsAway == 0 ? QStringLiteral("напрямую")
                                      : QStringLiteral("хопов: ") + QString::number(*node.hopsAway));
    if (node.viaMqtt) items << QStringLiteral("MQTT");
    return items.join(QStringLiteral(" · "));
}

std::optional<BoardCard> boardCard(qint64 model) {
    const std::optional<HardwareEntry> entry = hardwareInfo(model);
    // Without a catalogue entry there is no card, and the page then leaves its board fields empty.
    if (!entry) return std::nullopt;
    BoardCard card;
    card.title = hardwareSectionTitle(model, *entry);
    card.name = entry->name;
    card.description = hardwareDescription(model, *entry);
    // The prefix turns an asset path into a resource address QML can load: a/b.png becomes
    // qrc:/a/b.png.
    for (const QString& asset : hardwareImageAssets(model)) card.pictures << QStringLiteral("qrc:/") + asset;
    return card;
}

QString outcomeText(bool confirmed, const QString& successText) {
    return confirmed ? successText : QStringLiteral("Нода не подтвердила команду");
}

ActionState actionState(bool canSend, bool onRadio, bool ownHasPosition) {
    ActionState state;
    // Both conditions are required for every action here; exchanging positions also needs a
    // position of our own. With sending possible, the node on the radio and no own position, all
    // but exchangePosition are on.
    const bool radio = canSend && onRadio;
    state.traceroute = radio;
    state.nodeInfo = radio;
    state.exchangePosition = radio && ownHasPosition;
    state.favorite = radio;
    state.deleteShown = radio;
    return state;
}

bool writeOffered(const Node& node, bool isOwn, bool hasDirectChat) {
    if (isOwn) return false;
    // An existing direct chat overrides the block, so a conversation already begun stays
    // reachable; the own node is ruled out before that.
    return !directBlock(node).has_value() || hasDirectChat;
}

bool wantsMirrorDetail(const Node& node, bool isOwn) {
    // An empty version counts as missing. Once a version is stored this turns false, and
    // _askMirror has no more reason to fetch.
    return !isOwn && node.onMirror && (!node.firmwareVersion || node.firmwareVersion->isEmpty());
}

// Converted to local time before formatting; the text carries no year, so the same day of two
// years reads alike.
QString dateTimeText(const QDateTime& time) { return time.toLocalTime().toString(QStringLiteral("dd.MM HH:mm")); }

}  // namespace node_texts
