#pragma once

#include "nodes/instant.h"
#include "nodes/jammer_zones.h"
#include "nodes/node_area.h"
#include "store/tables/node.h"

#include <QList>
#include <QString>

#include <optional>
#include <set>

// Which nodes by origin: all, those in the radio's node database, those the mirror reported.
enum class NodeSource { all, radio, mirror };
// The sort key of the node list.
enum class NodeSort { lastHeard, name, snr, hops };

QString nodeSourceName(NodeSource source);  // "all", "radio", "mirror"
QString nodeSortName(NodeSort sort);        // "lastHeard", "name", "snr", "hops"

// The filter and sort choices shared by the node list and the map; an immutable value compared by
// value. Its persistent part is stored in the setting "nodes.filter" (the query never is).
struct NodeFilter {
    QString query{};  // free-text search over names and node id
    NodeSource source = NodeSource::all;
    std::optional<int> onlineHours = 24;  // heard within this many hours; none = any time
    bool favoritesOnly = false;
    bool hideMqtt = false;         // drop nodes last heard through MQTT
    bool showIgnored = false;      // keep ignored nodes
    std::optional<int> maxHops{};  // drop nodes farther than this many hops
    std::set<qint64> roles{};      // when not empty, only these device roles
    bool encryptedOnly = false;    // only nodes with a known public key
    bool signedOnly = false;       // only nodes that have sent signed packets
    NodeSort sort = NodeSort::lastHeard;

    // The fields to replace in copyWith; an unset member keeps the old value. `onlineHours` and
    // `maxHops` take an inner none to clear the value.
    struct Changes {
        std::optional<QString> query{};
        std::optional<NodeSource> source{};
        std::optional<std::optional<int>> onlineHours{};
        std::optional<bool> favoritesOnly{};
        std::optional<bool> hideMqtt{};
        std::optional<bool> showIgnored{};
        std::optional<std::optional<int>> maxHops{};
        std::optional<std::set<qint64>> roles{};
        std::optional<bool> encryptedOnly{};
        std::optional<bool> signedOnly{};
        std::optional<NodeSort> sort{};
    };

    // Whether anything but the query and the sort differs from the default.
    bool active() const;
    NodeFilter copyWith(const Changes& changes) const;

    // Whether a node passes the query, source, age, favourite, MQTT, ignored, hop, role, key and
    // signature tests. A node heard exactly `onlineHours` ago still passes.
    bool matches(const Node& node, Instant now) const;

    // Whether apply() keeps a node: the own node always, any other when it matches and lies in
    // the area.
    bool keeps(const Node& node, const std::optional<NodeArea>& area, bool correction, std::optional<quint32> own,
               const JammerZones& zones, Instant now) const;

    // A node's place in the list's order, taken once per node: comparing stored times and names
    // anew on every comparison is not cheap.
    struct SortKey {
        qint64 num = 0;
        bool own = false;
        bool favorite = false;
        qint64 lastHeard = 0;  // microseconds since the epoch; the smallest count when never heard
        QString name{};        // by name only
        std::optional<double> snr{};
        std::optional<qint64> hops{};
    };
    SortKey sortKey(const Node& node, std::optional<quint32> own) const;
    // The list's order, a total one: the own node, favourites, the sort key (nodes without a value
    // last), then the most recently heard and the lower number. Any set of nodes has one order,
    // so a node put in its place among sorted rows stands where a whole sort would put it.
    bool precedes(const SortKey& a, const SortKey& b) const;

    // The nodes that pass, sorted: the own node always stays and comes first, then favourites,
    // then the sort key (newest, name, strongest SNR, fewest hops; nodes without a value last).
    // With an area, a node must also lie in it by its displayed position (a node without one
    // stays); `correction` and `zones` are the position rules.
    QList<Node> apply(const QList<Node>& nodes, const std::optional<NodeArea>& area, bool correction,
                      std::optional<quint32> own, const JammerZones& zones, Instant now) const;

    // The stored JSON: "source", "onlineHours", "favoritesOnly", "hideMqtt", "showIgnored",
    // "maxHops", "roles" (ascending), "encryptedOnly", "signedOnly", "sort", in this order.
    QString encode() const;
    // Never fails: no text, empty or malformed text, a value that is not an object, and a value of
    // the wrong kind for "onlineHours", "maxHops" or "roles" give the default filter.
    static NodeFilter decode(const std::optional<QString>& text);

    bool operator==(const NodeFilter&) const = default;

private:
    // matches() with the query already in its compared form (trimmed, lower case).
    bool _matches(const Node& node, Instant now, const QString& needle) const;
    bool _keeps(const Node& node, const std::optional<NodeArea>& area, bool correction, std::optional<quint32> own,
                const JammerZones& zones, Instant now, const QString& needle) const;
};

// The roles the filter sheet offers, in its order; ROUTER_CLIENT (3) is added last only when it
// is already selected.
QList<qint64> roleChoices(const std::set<qint64>& selected);
