/*
 * These tests drive NodeFilter over hand-made node lists: which nodes pass, in what order they
 * come out, how copyWith() changes a filter and how it survives as JSON text. Most selection cases
 * share one fixture in which a node's number stands for its single trait, so an expected result is
 * just a list of numbers. matches() judges one node, while apply() also handles the own node, the
 * area and the sorting. The instant is passed in by hand, so no result depends on the real time.
 */
#include "nodes/node_filter.h"
#include "core/proto/node_id.h"
#include "node_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace {

constexpr quint32 _own = 0x0badcafe;

// Twenty nodes, each with one thing that a filter test looks at.
QList<Node> _fixture() {
    // The own node sits at index 0 and nodes 1 to 18 at the index equal to their number, which
    // ApplyWithArea uses to pick nodes. The numbers also ascend from node 1 on, as the sorted
    // lists from _kept() need. Add new nodes so that both stay true.
    QList<Node> nodes;
    // The change runs after the defaults, so it can replace or clear lastHeard. Ten minutes ago
    // lies within the shortest limit tested, one hour, so a node is dropped for its own trait and
    // not for its age.
    const auto add = [&](qint64 num, const auto& change) {
        Node node = testNode(num);
        node.lastHeard = heardAgo(10min);
        change(node);
        nodes.append(node);
    };
    const auto none = [](Node&) {};
    // 0: the own node, failing everything: ignored, never heard, far away, no name.
    add(_own, [](Node& n) {
        n.isIgnored = true;
        n.lastHeard.reset();
        n.longName.clear();
        n.onRadio = false;
        n.latitude = -33.9;
        n.longitude = 18.4;
    });
    add(1, [](Node& n) {
        n.longName = QStringLiteral("Альфа база");
        n.shortName = QStringLiteral("АЛЬФ");
    });
    // Nodes 2 and 3 stand on either side of the 24 hour limit: exactly 24 hours still passes, one
    // millisecond more does not.
    add(2, [](Node& n) { n.lastHeard = heardAgo(24h); });
    add(3, [](Node& n) { n.lastHeard = heardAgo(24h + 1ms); });
    add(4, [](Node& n) { n.lastHeard.reset(); });
    add(5, [](Node& n) { n.lastHeard = testNow.addSecs(3600); });  // clock of the node ahead
    add(6, [](Node& n) { n.isFavorite = true; });
    add(7, [](Node& n) { n.viaMqtt = true; });
    add(8, [](Node& n) { n.isIgnored = true; });
    add(9, [](Node& n) { n.hopsAway = 0; });
    add(10, [](Node& n) { n.hopsAway = 1; });
    add(11, [](Node& n) { n.hopsAway = 3; });
    add(12, [](Node& n) { n.role = 2; });  // ROUTER
    add(13, [](Node& n) { n.role = 5; });  // TRACKER
    add(14, [](Node& n) { n.publicKey = QByteArray(32, '\x01'); });
    // An empty key is set on purpose, to show that it counts as no key: encryptedOnly keeps node
    // 14 and drops this one.
    add(15, [](Node& n) { n.publicKey = QByteArray(); });
    add(16, [](Node& n) { n.hasXeddsaSigned = true; });
    // Node 17 is on the mirror only and node 18 on both, so the mirror source keeps both while the
    // radio source loses only 17.
    add(17, [](Node& n) {
        n.onRadio = false;
        n.onMirror = true;
    });
    add(18, [](Node& n) { n.onMirror = true; });
    // Nothing is changed here; the node is wanted for its number, whose hex digits the id queries
    // "!dead" and "BEEF" look for.
    add(0xdeadbeef, none);
    return nodes;
}

QList<qint64> _nums(const QList<Node>& nodes) {
    QList<qint64> nums;
    for (const Node& node : nodes) nums.append(node.num);
    return nums;
}

// The numbers that pass `matches`, the own node left out.
QList<qint64> _matching(const NodeFilter& filter) {
    QList<qint64> nums;
    for (const Node& node : _fixture()) {
        // The own node is skipped because apply() treats it specially once the own number is
        // given; ApplyKeepsOwnNodeFirst covers that.
        if (node.num != _own && filter.matches(node, testInstant())) nums.append(node.num);
    }
    return nums;
}

// The numbers that the node list keeps through `apply` (no own number given, no area), the own
// node left out, in ascending order like the fixture.
QList<qint64> _kept(const NodeFilter& filter) {
    QList<qint64> nums;
    for (const Node& node : filter.apply(_fixture(), std::nullopt, false, std::nullopt, {}, testInstant())) {
        if (node.num != _own) nums.append(node.num);
    }
    std::sort(nums.begin(), nums.end());
    return nums;
}

// The expectation is built from the fixture, so a node added there is expected to pass in every
// case that uses this helper, unless its number is listed as dropped.
QList<qint64> _allBut(std::initializer_list<qint64> dropped) {
    QList<qint64> nums;
    for (const Node& node : _fixture()) {
        if (node.num != _own && !QList<qint64>(dropped).contains(node.num)) nums.append(node.num);
    }
    return nums;
}

TEST(NodeFilter, DefaultsAndActive) {
    const NodeFilter defaults;
    EXPECT_EQ(defaults.query, QString());
    EXPECT_EQ(defaults.source, NodeSource::all);
    EXPECT_EQ(defaults.onlineHours, 24);
    EXPECT_FALSE(defaults.maxHops);
    EXPECT_TRUE(defaults.roles.empty());
    EXPECT_EQ(defaults.sort, NodeSort::lastHeard);
    EXPECT_FALSE(defaults.active());

    // A search text and a sort order do not make a filter active, even when both differ from the
    // defaults.
    EXPECT_FALSE(defaults.copyWith({.query = QStringLiteral("abc"), .sort = NodeSort::snr}).active());
    struct Case {
        NodeFilter::Changes changes;
        const char* what;
    };
    // Each row changes one setting, which must be enough by itself. The hours count as changed
    // both when cleared and when set to another number, and a hop limit of 0 counts because it is
    // present, not because it is above zero.
    const Case cases[] = {
        {{.source = NodeSource::radio}, "source"},
        {{.onlineHours = std::optional<int>()}, "any time"},
        {{.onlineHours = 1}, "one hour"},
        {{.favoritesOnly = true}, "favourites"},
        {{.hideMqtt = true}, "MQTT"},
        {{.showIgnored = true}, "ignored"},
        {{.maxHops = 0}, "hops"},
        {{.roles = std::set<qint64>{2}}, "roles"},
        {{.encryptedOnly = true}, "encrypted"},
        {{.signedOnly = true}, "signed"},
    };
    for (const Case& c : cases) EXPECT_TRUE(defaults.copyWith(c.changes).active()) << c.what;
}

TEST(NodeFilter, CopyWithKeepsOrClears) {
    // Hours, hops and sort all differ from the defaults here, so a copy that fell back to a
    // default value would be noticed below.
    const NodeFilter set = NodeFilter().copyWith({.onlineHours = 168, .maxHops = 2, .sort = NodeSort::name});
    EXPECT_EQ(set.onlineHours, 168);
    EXPECT_EQ(set.maxHops, 2);
    // A missing argument keeps the value; a given none clears it.
    const NodeFilter kept = set.copyWith({.favoritesOnly = true});
    EXPECT_EQ(kept.onlineHours, 168);
    EXPECT_EQ(kept.maxHops, 2);
    EXPECT_EQ(kept.sort, NodeSort::name);
    const NodeFilter cleared = set.copyWith({.onlineHours = std::optional<int>(), .maxHops = std::optional<int>()});
    // Cleared means no limit at all; the hours must not return to the default of 24.
    EXPECT_FALSE(cleared.onlineHours);
    EXPECT_FALSE(cleared.maxHops);
}

TEST(NodeFilter, Matches) {
    const NodeFilter base;
    struct Case {
        NodeFilter filter;
        QList<qint64> expected;
        const char* what;
    };
    // Each filter differs from the base in one setting, so the other defaults still apply. That is
    // why nodes 3 and 4 (too old, never heard) and 8 (ignored) are missing from most of the broad
    // lists. With one hour, node 2 goes too. A hop limit drops every node whose hop count is
    // unknown, which leaves only 9, or 9 and 10, of the whole fixture.
    const Case cases[] = {
        {base, _allBut({3, 4, 8}), "default: heard within 24 hours, ignored dropped"},
        {base.copyWith({.onlineHours = std::optional<int>()}), _allBut({8}), "any time keeps never-heard nodes"},
        {base.copyWith({.onlineHours = 1}), _allBut({2, 3, 4, 8}), "one hour"},
        {base.copyWith({.query = QStringLiteral("   ")}), _allBut({3, 4, 8}), "blank query matches all"},
        {base.copyWith({.query = QStringLiteral(" альфа ")}), {1}, "long name, any case, trimmed"},
        {base.copyWith({.query = QStringLiteral("АЛЬФА")}), {1}, "long name in capitals"},
        {base.copyWith({.query = QStringLiteral("NODE 12")}), {12}, "Latin name in capitals"},
        {base.copyWith({.query = QStringLiteral("альф")}), {1}, "short name"},
        {base.copyWith({.query = QStringLiteral("!dead")}), {0xdeadbeef}, "node id prefix"},
        {base.copyWith({.query = QStringLiteral("BEEF")}), {0xdeadbeef}, "node id, any case"},
        {base.copyWith({.source = NodeSource::radio}), _allBut({3, 4, 8, 17}), "radio"},
        {base.copyWith({.source = NodeSource::mirror}), {17, 18}, "mirror"},
        {base.copyWith({.favoritesOnly = true}), {6}, "favourites"},
        {base.copyWith({.hideMqtt = true}), _allBut({3, 4, 7, 8}), "MQTT hidden"},
        {base.copyWith({.showIgnored = true}), _allBut({3, 4}), "ignored shown"},
        {base.copyWith({.maxHops = 0}), {9}, "max hops 0: only direct nodes; unknown hops dropped"},
        {base.copyWith({.maxHops = 1}), {9, 10}, "max hops 1"},
        {base.copyWith({.roles = std::set<qint64>{2, 5}}), {12, 13}, "roles"},
        {base.copyWith({.roles = std::set<qint64>{0}}), _allBut({3, 4, 8, 12, 13}), "client role"},
        {base.copyWith({.encryptedOnly = true}), {14}, "a known key; an empty key is none"},
        {base.copyWith({.signedOnly = true}), {16}, "signed"},
    };
    // Each case through `matches` and through `apply`, the path of the node list and the map.
    for (const Case& c : cases) {
        EXPECT_EQ(_matching(c.filter), c.expected) << c.what;
        EXPECT_EQ(_kept(c.filter), c.expected) << c.what << " (apply)";
    }
}

TEST(NodeFilter, OnlineHoursBoundaryInMicroseconds) {
    Node node = testNode(1);
    node.lastHeard = testNow;
    const NodeFilter filter;
    // The limit is inclusive to the microsecond. The instant is moved rather than the node, since
    // lastHeard cannot hold a step finer than a millisecond. A negative age is below any limit and
    // passes.
    EXPECT_TRUE(filter.matches(node, testInstant() + 24h));
    EXPECT_FALSE(filter.matches(node, testInstant() + 24h + 1us));
    EXPECT_TRUE(filter.matches(node, testInstant() - 1h));  // heard "in the future"
}

TEST(NodeFilter, ApplyKeepsOwnNodeFirst) {
    const NodeFilter filter = NodeFilter().copyWith({.favoritesOnly = true});
    const QList<Node> result = filter.apply(_fixture(), std::nullopt, false, _own, {}, testInstant());
    // The own node is ignored, never heard and no favourite, so each of these rules alone would
    // drop it. It stays, and stands first, only because its number was passed to apply().
    EXPECT_EQ(_nums(result), (QList<qint64>{_own, 6}));

    // Without the own number nothing is kept for it.
    EXPECT_EQ(_nums(filter.apply(_fixture(), std::nullopt, false, std::nullopt, {}, testInstant())),
              (QList<qint64>{6}));
}

TEST(NodeFilter, ApplyWithArea) {
    QList<Node> nodes = _fixture();
    // Moscow centre with a 50 km radius: one node inside, one outside, the rest without position.
    nodes[1].latitude = 55.80;
    nodes[1].longitude = 37.70;
    nodes[2].latitude = 59.93;
    nodes[2].longitude = 30.36;
    // A position given by the mirror only counts too.
    nodes[9].mirrorLat = 60.0;
    nodes[9].mirrorLon = 30.0;
    // Node 1 lies about 7.5 km from the centre. Node 2, and node 9 through its mirror position,
    // are more than 600 km away, so a small change in the distance formula cannot flip the result.
    const NodeArea area{GeoPoint{55.75, 37.62}, 50.0};
    // With any age allowed and ignored nodes shown, the area is the only rule left that can drop a
    // node. The size check below depends on this.
    const NodeFilter filter = NodeFilter().copyWith({.onlineHours = std::optional<int>(), .showIgnored = true});
    const QList<qint64> nums = _nums(filter.apply(nodes, area, false, _own, {}, testInstant()));
    EXPECT_TRUE(nums.contains(1));
    EXPECT_FALSE(nums.contains(2));
    EXPECT_FALSE(nums.contains(9));
    EXPECT_TRUE(nums.contains(3)) << "a node without a displayed position stays";
    EXPECT_EQ(nums.first(), _own) << "the own node stays even outside the area";
    // Of the 20 nodes only 2 and 9 go, which leaves 18; this also covers the nodes not checked by
    // name.
    EXPECT_EQ(nums.size(), nodes.size() - 2);

    // A distance that is not a number fails.
    QList<Node> odd{testNode(1)};
    // A fresh lastHeard lets the node pass the 24 hour rule, so the empty result can only come
    // from its position. No own number is given either, which would have kept it.
    odd[0].lastHeard = testNow;
    odd[0].latitude = std::numeric_limits<double>::quiet_NaN();
    odd[0].longitude = 37.6;
    EXPECT_TRUE(NodeFilter().apply(odd, area, false, std::nullopt, {}, testInstant()).isEmpty());
}

TEST(NodeFilter, Sorts) {
    // Unlike in _fixture(), nothing is filled in beforehand: a value that a node does not set
    // stays missing, and the cases use this to test where such nodes go.
    const auto node = [](qint64 num, const auto& change) {
        Node n = testNode(num);
        change(n);
        return n;
    };
    const QList<Node> nodes{
        node(1,
             [](Node& n) {
                 n.longName = QStringLiteral("bravo");
                 n.lastHeard = heardAgo(5min);
                 n.snr = -3.0;
                 n.hopsAway = 2;
             }),
        node(2,
             [](Node& n) {
                 // An empty long name makes the name order fall back to the node id.
                 n.longName = QString();
                 n.lastHeard = heardAgo(1min);
                 n.snr = 7.25;
             }),
        node(3,
             [](Node& n) {
                 n.longName = QStringLiteral("Alpha");
                 n.snr = std::numeric_limits<double>::quiet_NaN();
                 n.hopsAway = 0;
             }),
        node(4,
             [](Node& n) {
                 n.longName = QStringLiteral("Ёжик");
                 n.lastHeard = heardAgo(2min);
                 n.hopsAway = 1;
             }),
        node(5,
             [](Node& n) {
                 n.longName = QStringLiteral("zulu");
                 // The favourite has weak values under every key: heard an hour ago, a late name,
                 // a low SNR and no hop count. Its second place can therefore come only from being
                 // a favourite.
                 n.isFavorite = true;
                 n.lastHeard = heardAgo(1h);
                 n.snr = -20.0;
             }),
        node(_own,
             [](Node& n) {
                 n.longName = QStringLiteral("Ω own");
                 n.snr = -30.0;
             }),
    };
    struct Case {
        NodeSort sort;
        QList<qint64> order;
    };
    // Times run from newest to oldest: 1, 2 and 5 minutes for nodes 2, 4 and 1, then node 3, never
    // heard. SNR runs from high to low, 7.25 before −3. Hops run from low to high, 0, 1 and 2 for
    // nodes 3, 4 and 1, with node 2 last for having none.
    const Case cases[] = {
        // Own first, then favourites, then the key; nodes without a value last.
        {NodeSort::lastHeard, {_own, 5, 2, 4, 1, 3}},
        // Lower-cased long names, the node id for an empty one ("!" comes before letters); Cyrillic
        // comes after Latin in UTF-16 order.
        {NodeSort::name, {_own, 5, 2, 3, 1, 4}},
        {NodeSort::snr, {_own, 5, 2, 1, 3, 4}},
        {NodeSort::hops, {_own, 5, 3, 4, 1, 2}},
    };
    // Node 3 was never heard, and the default limit of 24 hours would drop it before sorting.
    const NodeFilter anyTime = NodeFilter().copyWith({.onlineHours = std::optional<int>()});
    for (const Case& c : cases) {
        const QList<Node> sorted =
            anyTime.copyWith({.sort = c.sort}).apply(nodes, std::nullopt, false, _own, {}, testInstant());
        const QList<qint64> order = _nums(sorted);
        // Nodes 3 and 4 both lack an SNR (one is not a number): their order is not defined.
        if (c.sort == NodeSort::snr) {
            EXPECT_EQ(order.mid(0, 4), c.order.mid(0, 4));
            EXPECT_EQ(QSet<qint64>(order.begin() + 4, order.end()), (QSet<qint64>{3, 4}));
        } else {
            EXPECT_EQ(order, c.order) << nodeSortName(c.sort).toStdString();
        }
    }
}

TEST(NodeFilter, EncodeInKeyOrder) {
    // The whole text is compared, so the key order, the absence of spaces and the explicit null
    // for a missing hop limit are all fixed. The query has no key.
    EXPECT_EQ(NodeFilter().encode(),
              QStringLiteral("{\"source\":\"all\",\"onlineHours\":24,\"favoritesOnly\":false,\"hideMqtt\":false,"
                             "\"showIgnored\":false,\"maxHops\":null,\"roles\":[],\"encryptedOnly\":false,"
                             "\"signedOnly\":false,\"sort\":\"lastHeard\"}"));
    // Every setting differs from its default, so one left out of encode() or decode() shows up in
    // the round trip. The roles are given as 11, 2, 5 and come out ascending, because a std::set
    // keeps them sorted.
    const NodeFilter custom{.query = QStringLiteral("not stored"),
                            .source = NodeSource::mirror,
                            .onlineHours = std::nullopt,
                            .favoritesOnly = true,
                            .hideMqtt = true,
                            .showIgnored = true,
                            .maxHops = 3,
                            .roles = {11, 2, 5},
                            .encryptedOnly = true,
                            .signedOnly = true,
                            .sort = NodeSort::hops};
    EXPECT_EQ(custom.encode(),
              QStringLiteral("{\"source\":\"mirror\",\"onlineHours\":null,\"favoritesOnly\":true,\"hideMqtt\":true,"
                             "\"showIgnored\":true,\"maxHops\":3,\"roles\":[2,5,11],\"encryptedOnly\":true,"
                             "\"signedOnly\":true,\"sort\":\"hops\"}"));
    const NodeFilter back = NodeFilter::decode(custom.encode());
    // The search text is lost on the way through the text, so the expected filter is the custom
    // one with its query emptied.
    EXPECT_EQ(back, custom.copyWith({.query = QString()}));
    EXPECT_EQ(NodeFilter::decode(NodeFilter().encode()), NodeFilter());
}

TEST(NodeFilter, DecodeNeverFails) {
    const NodeFilter defaults;
    struct Case {
        std::optional<QString> text;
        NodeFilter expected;
        const char* what;
    };
    // There are two grades of tolerance. A wrong type for the hours, the hops or the role list
    // throws away the whole text; favoritesOnly is set in those rows to prove it, since it must
    // come back off. A bad role element, an unknown name or a flag that is not true costs only
    // itself. A missing onlineHours means 24, while an explicit null means any time.
    const Case cases[] = {
        {std::nullopt, defaults, "absent"},
        {QString(), defaults, "empty"},
        {QStringLiteral("{\"source\":"), defaults, "malformed"},
        {QStringLiteral("[1,2]"), defaults, "not an object"},
        {QStringLiteral("{}"), defaults, "no keys: 24 hours"},
        {QStringLiteral("{\"onlineHours\":null}"), defaults.copyWith({.onlineHours = std::optional<int>()}),
         "null: any time"},
        {QStringLiteral("{\"onlineHours\":\"24\",\"favoritesOnly\":true}"), defaults, "text hours: all default"},
        {QStringLiteral("{\"onlineHours\":1.5,\"favoritesOnly\":true}"), defaults, "fractional hours"},
        {QStringLiteral("{\"onlineHours\":1e12,\"favoritesOnly\":true}"), defaults, "hours beyond any range"},
        {QStringLiteral("{\"maxHops\":true,\"favoritesOnly\":true}"), defaults, "flag as hops"},
        {QStringLiteral("{\"maxHops\":2.0}"), defaults.copyWith({.maxHops = 2}), "2.0 is an integer"},
        {QStringLiteral("{\"roles\":[2,\"x\",5,1.5,null]}"), defaults.copyWith({.roles = std::set<qint64>{2, 5}}),
         "roles skip other elements"},
        {QStringLiteral("{\"roles\":null}"), defaults, "null roles"},
        {QStringLiteral("{\"roles\":\"2\",\"favoritesOnly\":true}"), defaults, "roles not an array"},
        {QStringLiteral("{\"source\":\"Radio\",\"sort\":\"SNR\"}"), defaults, "names match exactly"},
        {QStringLiteral("{\"source\":\"radio\",\"sort\":\"snr\"}"),
         defaults.copyWith({.source = NodeSource::radio, .sort = NodeSort::snr}), "names"},
        {QStringLiteral("{\"favoritesOnly\":1,\"hideMqtt\":\"true\",\"signedOnly\":true}"),
         defaults.copyWith({.signedOnly = true}), "only JSON true switches on"},
    };
    for (const Case& c : cases) EXPECT_EQ(NodeFilter::decode(c.text), c.expected) << c.what;
}

TEST(NodeFilter, RoleChoices) {
    // These are the numbers 0 to 12 without 3, in the order they are offered. Role 3 is added at
    // the end only when the filter already holds it; chosen roles that are in the list, such as 2
    // and 5, are not repeated.
    const QList<qint64> twelve{0, 1, 8, 12, 5, 9, 6, 7, 10, 4, 2, 11};
    EXPECT_EQ(roleChoices({}), twelve);
    EXPECT_EQ(roleChoices({2, 5}), twelve);
    EXPECT_EQ(roleChoices({3}), twelve + QList<qint64>{3});
}

}  // namespace

// Nodes equal in every sort key stand in one order whatever order they come in: the most
// recently heard first, then the lower number. The node list puts a changed node in its place
// among sorted rows by this order, and must land where a whole sort would put it.
TEST(NodeFilter, EqualKeysStandByLastHeardThenNumber) {
    // Name, SNR and hops are the same for all, so only the time and the number are left to decide
    // the order.
    const auto alike = [](qint64 num, std::optional<std::chrono::minutes> ago) {
        Node n = testNode(num);
        n.longName = QStringLiteral("same");
        n.snr = 1.0;
        n.hopsAway = 2;
        if (ago) n.lastHeard = heardAgo(*ago);
        return n;
    };
    // Node 9, heard a minute ago, leads; 1, 2 and 4 tie at five minutes and go by number; 3 was
    // never heard and comes last despite its low number.
    const QList<Node> nodes{alike(4, 5min), alike(2, 5min), alike(9, 1min), alike(3, std::nullopt), alike(1, 5min)};
    const NodeFilter anyTime = NodeFilter().copyWith({.onlineHours = std::optional<int>()});
    for (const NodeSort sort : {NodeSort::lastHeard, NodeSort::name, NodeSort::snr, NodeSort::hops}) {
        const NodeFilter filter = anyTime.copyWith({.sort = sort});
        // The reversed input shows that the result does not come from a stable sort that merely
        // keeps ties as they arrived.
        QList<Node> reversed(nodes.rbegin(), nodes.rend());
        for (const QList<Node>& input : {nodes, reversed}) {
            EXPECT_EQ(_nums(filter.apply(input, std::nullopt, false, std::nullopt, {}, testInstant())),
                      (QList<qint64>{9, 1, 2, 4, 3}))
                << nodeSortName(sort).toStdString();
        }
        // The order of two keys is the order apply() gives them.
        const NodeFilter::SortKey first = filter.sortKey(nodes.at(2), std::nullopt);
        // The keys belong to nodes 9 and 1. The higher number goes first because it was heard
        // later, so the time is seen to outrank the number.
        const NodeFilter::SortKey second = filter.sortKey(nodes.at(4), std::nullopt);
        EXPECT_TRUE(filter.precedes(first, second));
        EXPECT_FALSE(filter.precedes(second, first));
        // A key must not precede itself: sorting and binary search in the standard library need a
        // strict order.
        EXPECT_FALSE(filter.precedes(first, first));
    }
}
