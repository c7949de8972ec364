#pragma once

#include "nodes/node_facts.h"
#include "nodes/node_layout.h"
#include "store/tables/node.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

// How the node screens word and colour what they know about a node: list titles and empty
// states, row lines, the fact pairs of the node page, the hardware card and command outcomes.
namespace node_texts {

// The band of an RSSI in dBm: −114 and above good, down to −119 fair, down to −125 bad, else none.
SignalQuality rssiQuality(qint64 rssi);
// Green, amber 700, deep orange, red.
QColor qualityColor(SignalQuality quality);

// "Ноды" while loading, "Ноды (N)" when every node is shown, else "Ноды (F из N)".
QString listTitle(bool ready, int shown, int total);
// What the list says instead of rows; empty when it has rows.
QString listEmptyText(int shown, int total);

// The node id text: "!" and eight hex digits.
QString nodeIdText(qint64 num);
// The long name, else the node id text.
QString nodeTitle(const Node& node);

// The effective preset of a row: the node's own, else the own radio's for a node heard on the
// radio, else none.
std::optional<QString> effectivePreset(const Node& node, const QString& ownPreset);
// The first subtitle line of a row: id, role, preset, hardware, short firmware joined with " · ".
QString rowFirstLine(const Node& node, const NodeLayout& layout, const std::optional<QString>& preset);

// "хороший", "средний", "плохой", "на грани".
QString snrWord(SignalQuality quality);
// "100%", "от сети" above 100, then ", 4.20 В" with a known voltage; empty without a level.
QString batteryText(const std::optional<qint64>& level, const std::optional<double>& voltage);
// Where the node's data came from: "Радио + Зеркало", "Радио", "Зеркало", "—".
QString nodeSourceText(const Node& node);
// The label and value pairs of the node page's "Сведения" card, in order.
QList<QPair<QString, QString>> detailsPairs(const Node& node, Instant now);
// The header's small line: last heard, hops ("напрямую" at 0), "MQTT", joined with " · ".
QString headerLine(const Node& node, Instant now);

// The hardware card of a model: absent when the catalogue has no entry.
struct BoardCard {
    QString title;
    QString name;
    QString description;
    QStringList pictures;  // resource addresses of the pictures
};
std::optional<BoardCard> boardCard(qint64 model);

// What a finished command tells the user: its success text when confirmed, else
// "Нода не подтвердила команду".
QString outcomeText(bool confirmed, const QString& successText);

// The commands of the node page and when each may run.
struct ActionState {
    bool traceroute = false;
    bool nodeInfo = false;
    bool exchangePosition = false;
    bool favorite = false;
    bool ignore = true;
    bool mute = true;
    bool deleteShown = false;
};
ActionState actionState(bool canSend, bool onRadio, bool ownHasPosition);

// Whether another node's page offers "Написать": when nothing blocks a direct message to it, and
// also when something does but a direct chat with it already exists. The own node never.
bool writeOffered(const Node& node, bool isOwn, bool hasDirectChat);

// Whether the node page asks the mirror for the node once: another node, known to the mirror,
// whose firmware version is still unknown.
bool wantsMirrorDetail(const Node& node, bool isOwn);

// "dd.MM HH:mm" in local time.
QString dateTimeText(const QDateTime& time);

}  // namespace node_texts
