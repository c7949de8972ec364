/*
 * Checks the path from a stored traceroute row to what a user reads: the row's bytes are parsed
 * into hop lists, and these yield a status and a Russian summary. Separate tests feed hand-written
 * hops to the code that joins positioned nodes into legs and finds the pairs used both ways, and
 * feed node and channel lists to the radio counters. The traceroute tests build their input with
 * the two helpers below, and time is passed in as an instant, so age limits can be tested to the
 * microsecond without waiting.
 */
#include "core/proto/messages.h"
#include "core/proto/wire.h"
#include "node_rows.h"
#include "nodes/radio_stats.h"
#include "nodes/route_leg.h"
#include "nodes/traceroute_result.h"

#include <gtest/gtest.h>

#include <map>

using namespace std::chrono_literals;

namespace {

constexpr quint32 _tracerouteOwn = 0x11111111;
constexpr quint32 _target = 0x22222222;
constexpr quint32 _a = 0xa;
constexpr quint32 _b = 0xb;
constexpr quint32 _c = 0xc;

// The id, target and time set here are what the tests expect back from the parsed result, so
// changing them means changing those expectations too.
TracerouteRecord _row(bool answered, const QByteArray& data = {}) {
    TracerouteRecord row;
    row.id = 42;
    row.requestId = 777;
    row.targetNum = _target;
    row.time = testNow;
    row.data = data;
    row.answered = answered;
    return row;
}

// Serialises a real protobuf message, so parsing runs on wire bytes. SNRs are given raw, in
// quarters: 24 is read back as 6.0 and -20 as -5.0.
QByteArray _route(std::initializer_list<quint32> route, std::initializer_list<qint32> towards,
                  std::initializer_list<quint32> routeBack = {}, std::initializer_list<qint32> back = {}) {
    durazodaze::RouteDiscovery discovery;
    for (quint32 node : route) discovery.add_route(node);
    for (qint32 snr : towards) discovery.add_snr_towards(snr);
    for (quint32 node : routeBack) discovery.add_route_back(node);
    for (qint32 snr : back) discovery.add_snr_back(snr);
    return writeToBuffer(discovery);
}

TEST(TracerouteResult, Unanswered) {
    // The row carries a readable route on purpose: with the answered flag off, both hop lists must
    // stay empty whatever the bytes hold.
    const TracerouteResult result = TracerouteResult::parse(_row(false, _route({_a}, {40})), _tracerouteOwn);
    EXPECT_EQ(result.id, 42);
    EXPECT_EQ(result.target, _target);
    EXPECT_EQ(result.time, testNow);
    EXPECT_FALSE(result.answered);
    EXPECT_TRUE(result.forward.isEmpty());
    EXPECT_TRUE(result.back.isEmpty());

    struct Case {
        std::chrono::microseconds age;
        TraceStatus status;
        const char* summary;
    };
    // The wait ends at exactly 120 s: one microsecond less is still pending, while 120 s itself
    // already counts as no answer. A negative age stays pending.
    const Case cases[] = {
        {0s, TraceStatus::pending, "ждём ответ"},         {119s, TraceStatus::pending, "ждём ответ"},
        {120s - 1us, TraceStatus::pending, "ждём ответ"}, {120s, TraceStatus::noAnswer, "нет ответа"},
        {10h, TraceStatus::noAnswer, "нет ответа"},       {-5s, TraceStatus::pending, "ждём ответ"},  // clock set back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age.count());
        EXPECT_EQ(traceStatus(result, testInstant() + c.age), c.status);
        EXPECT_EQ(traceSummary(result, testInstant() + c.age), QString::fromUtf8(c.summary));
    }
}

TEST(TracerouteResult, AnsweredRoutes) {
    struct Case {
        const char* what;
        QByteArray data;
        QList<RouteHop> forward;
        QList<RouteHop> back;
        const char* summary;
    };
    // A forward list is the own node, the route, then the target, and SNR number i belongs to
    // entry i + 1, since the starting node received nothing. So {-128, 10, 40} over _a and _b
    // leaves _a without a value, gives _b 2.5 and the target 10.0. The way back runs from the
    // target to the own node under the same rule. Summaries count just the nodes between the ends.
    // Zero bytes are a valid message with no fields, hence a direct route.
    const Case cases[] = {
        {"direct", _route({}, {24}), {{_tracerouteOwn, {}}, {_target, 6.0}}, {}, "туда напрямую"},
        {"two hops, one unmeasured",
         _route({_a, _b}, {-128, 10, 40}),
         {{_tracerouteOwn, {}}, {_a, {}}, {_b, 2.5}, {_target, 10.0}},
         {},
         "туда 2 хопа"},
        {"way back measured",
         _route({}, {24}, {_c}, {8, 12}),
         {{_tracerouteOwn, {}}, {_target, 6.0}},
         {{_target, {}}, {_c, 2.0}, {_tracerouteOwn, 3.0}},
         "туда напрямую · обратно 1 хоп"},
        {"way back without measurements is left out",
         _route({_a}, {4, 8}, {_c}, {}),
         {{_tracerouteOwn, {}}, {_a, 1.0}, {_target, 2.0}},
         {},
         "туда 1 хоп"},
        {"fewer SNRs than hops",
         _route({_a, _b}, {-20}),
         {{_tracerouteOwn, {}}, {_a, -5.0}, {_b, {}}, {_target, {}}},
         {},
         "туда 2 хопа"},
        {"empty answer", QByteArray(), {{_tracerouteOwn, {}}, {_target, {}}}, {}, "туда напрямую"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TracerouteResult result = TracerouteResult::parse(_row(true, c.data), _tracerouteOwn);
        EXPECT_TRUE(result.answered);
        EXPECT_EQ(result.forward, c.forward);
        EXPECT_EQ(result.back, c.back);
        // An answer does not expire: even 1000 hours later, far past the two-minute wait, the
        // status holds.
        EXPECT_EQ(traceStatus(result, testInstant() + 1000h), TraceStatus::answered);
        EXPECT_EQ(traceSummary(result, testInstant()), QString::fromUtf8(c.summary));
    }
}

TEST(TracerouteResult, OwnNumberNotYetKnown) {
    // With 0 as the own number the route is still built. The first hop then carries 0, and the
    // SNRs keep their places: 8 gives _a 2.0 and 12 gives the target 3.0.
    const TracerouteResult result = TracerouteResult::parse(_row(true, _route({_a}, {8, 12})), 0);
    // The parentheses around the list keep the macro from splitting it into several arguments at
    // its commas.
    EXPECT_EQ(result.forward, (QList<RouteHop>{{0, {}}, {_a, 2.0}, {_target, 3.0}}));
}

// Differs from the empty payload above, which yields the two end nodes: bytes that fail to parse
// yield no hops at all, yet the row keeps its id and target and still counts as answered. Parsing
// must not throw.
TEST(TracerouteResult, UnreadablePayloadReadsAsAnsweredWithoutHops) {
    // Stored as it came from the mesh: a length that runs past the end, a bad wire type.
    const QByteArray payloads[] = {QByteArray("\x0a\x10\x01", 3), QByteArray("\x0f\xff\xff", 3), QByteArray(5, '\xff')};
    for (const QByteArray& payload : payloads) {
        SCOPED_TRACE(payload.toHex().toStdString());
        TracerouteResult result;
        ASSERT_NO_THROW(result = TracerouteResult::parse(_row(true, payload), _tracerouteOwn));
        EXPECT_TRUE(result.answered);
        EXPECT_EQ(result.id, 42);
        EXPECT_EQ(result.target, _target);
        EXPECT_TRUE(result.forward.isEmpty());
        EXPECT_TRUE(result.back.isEmpty());
        EXPECT_EQ(traceStatus(result, testInstant()), TraceStatus::answered);
        EXPECT_FALSE(traceSummary(result, testInstant()).isEmpty());
    }
}

TEST(TracerouteResult, HopsText) {
    // The word form follows the last digit (1, 2 to 4, the rest), except that 11 to 14 take the
    // last form. The exception looks at the last two digits, so 111 and 112 follow it while 101
    // and 122 do not.
    const std::map<int, const char*> cases{
        {0, "напрямую"},  {1, "1 хоп"},     {2, "2 хопа"},      {4, "4 хопа"},      {5, "5 хопов"},
        {11, "11 хопов"}, {12, "12 хопов"}, {14, "14 хопов"},   {21, "21 хоп"},     {22, "22 хопа"},
        {25, "25 хопов"}, {101, "101 хоп"}, {111, "111 хопов"}, {112, "112 хопов"}, {122, "122 хопа"},
    };
    for (const auto& [between, text] : cases) {
        QList<RouteHop> hops{{_tracerouteOwn, {}}, {_target, {}}};
        // Inserting at index 1 keeps the two ends in place, so the list holds between + 2 entries
        // and the text must count just the inner ones.
        for (int i = 0; i < between; ++i) hops.insert(1, RouteHop{static_cast<quint32>(100 + i), {}});
        EXPECT_EQ(hopsText(hops), QString::fromUtf8(text)) << between;
    }
    // Lists with fewer than two entries must not produce a negative count; they read as direct.
    EXPECT_EQ(hopsText({}), QStringLiteral("напрямую"));
    EXPECT_EQ(hopsText({{_tracerouteOwn, {}}}), QStringLiteral("напрямую"));
}

TEST(RouteLegs, PlacedHopsAndSkips) {
    // _a and _c are left out, so the lookup below returns nothing for them and they act as hops
    // without a position.
    const std::map<quint32, HopPosition> placed{
        {_tracerouteOwn, {false, 55.0, 37.0}},
        {_b, {true, 55.5, 37.5}},
        {_target, {false, 56.0, 38.0}},
    };
    const auto positionOf = [&](quint32 num) -> std::optional<HopPosition> {
        const auto found = placed.find(num);
        return found == placed.end() ? std::nullopt : std::optional(found->second);
    };

    const QList<RouteLeg> legs = routeLegs({{_tracerouteOwn, {}}, {_a, {}}, {_b, 2.5}, {_target, 10.0}}, positionOf);
    ASSERT_EQ(legs.size(), 2);
    // The leg bridges _a, which has no position, and records it as one skipped hop; the next leg
    // joins neighbours and records 0.
    EXPECT_EQ(legs[0], (RouteLeg{placed.at(_tracerouteOwn), placed.at(_b), _tracerouteOwn, _b, 1}));
    EXPECT_EQ(legs[1], (RouteLeg{placed.at(_b), placed.at(_target), _b, _target, 0}));

    // Unplaced hops before the first placed one count nowhere; the same node twice gives no leg.
    const QList<RouteLeg> more =
        routeLegs({{_a, {}}, {_c, {}}, {_tracerouteOwn, {}}, {_tracerouteOwn, {}}, {_a, {}}, {_a, {}}, {_target, {}}},
                  positionOf);
    ASSERT_EQ(more.size(), 1);
    EXPECT_EQ(more[0].from, _tracerouteOwn);
    EXPECT_EQ(more[0].to, _target);
    // Hops are counted, not distinct nodes: _a appears twice in a row between the placed ends and
    // adds 2.
    EXPECT_EQ(more[0].skipped, 2);

    // A leg needs two placed ends, so a route with none or just one gives an empty list.
    EXPECT_TRUE(routeLegs({{_a, {}}, {_c, {}}}, positionOf).isEmpty());
    EXPECT_TRUE(routeLegs({{_tracerouteOwn, {}}}, positionOf).isEmpty());
}

TEST(RouteLegs, SharedPairs) {
    // One position serves all four legs, so nothing but the node numbers can tell them apart.
    const HopPosition p{false, 1, 2};
    const RouteLeg forwardAB{p, p, _a, _b, 0};
    const RouteLeg forwardBTarget{p, p, _b, _target, 0};
    const RouteLeg backBA{p, p, _b, _a, 0};
    const RouteLeg backTargetC{p, p, _target, _c, 0};

    const SharedLegs shared = sharedLegs({forwardAB, forwardBTarget}, {backTargetC, backBA});
    // A pair matches whatever its direction: _a to _b on the way out and _b to _a on the way back
    // give one entry, and both legs are found in it. _target occurs in both directions too, but
    // with different partners, so its legs are not shared.
    EXPECT_EQ(shared, (SharedLegs{{_a, _b}}));
    EXPECT_TRUE(isShared(forwardAB, shared));
    EXPECT_TRUE(isShared(backBA, shared));
    EXPECT_FALSE(isShared(forwardBTarget, shared));
    EXPECT_FALSE(isShared(backTargetC, shared));
    EXPECT_TRUE(sharedLegs({forwardAB}, {}).isEmpty());
}

TEST(RadioStats, CountsAndOwnNode) {
    constexpr quint32 own = 100;
    QList<Node> nodes;
    // The own node supplies the battery and utilisation figures but stays out of the node counts.
    // It was heard just now, so counting it would make them 5 and 3 instead of 4 and 2.
    Node self = testNode(own);
    self.lastHeard = testNow;
    self.batteryLevel = 87;
    self.channelUtilization = 12.5;
    self.airUtilTx = 3.25;
    // Must stay first in the list: the later check without the own row drops it with mid(1).
    nodes.append(self);

    Node exactlyTwoHours = testNode(1);
    exactlyTwoHours.lastHeard = heardAgo(2h);
    Node justOlder = testNode(2);
    // One millisecond past the two-hour limit, which is itself inclusive, so this node counts as a
    // radio node but not as a recent one.
    justOlder.lastHeard = heardAgo(2h + 1ms);
    Node never = testNode(3);
    Node mirrorOnly = testNode(4);
    // Heard just now but absent from the radio, so it must raise neither count.
    mirrorOnly.onRadio = false;
    mirrorOnly.onMirror = true;
    mirrorOnly.lastHeard = testNow;
    Node future = testNode(5);
    future.lastHeard = testNow.addSecs(600);
    nodes << exactlyTwoHours << justOlder << never << mirrorOnly << future;

    MeshChannel primary;
    primary.index = 0;
    primary.role = 1;
    MeshChannel secondary;
    secondary.index = 1;
    secondary.role = 2;
    MeshChannel disabled;
    disabled.index = 2;
    // A channel with role 0 is not counted as active, which leaves 2 of the 3.
    disabled.role = 0;
    const QList<MeshChannel> channels{primary, secondary, disabled};

    const RadioStats stats = RadioStats::of(nodes, channels, own, testInstant());
    EXPECT_EQ(stats.radioNodes, 4);
    EXPECT_EQ(stats.recentNodes, 2);  // exactly two hours ago, and the one in the future
    EXPECT_EQ(stats.activeChannels, 2);
    EXPECT_EQ(stats.battery, 87);
    EXPECT_EQ(stats.channelUtilization, 12.5);
    EXPECT_EQ(stats.airUtilTx, 3.25);

    // Without the own row: nothing for its figures, the counts stay.
    const RadioStats withoutOwn = RadioStats::of(nodes.mid(1), channels, own, testInstant());
    EXPECT_EQ(withoutOwn.radioNodes, 4);
    EXPECT_EQ(withoutOwn.activeChannels, 2);
    // The figures come back unset rather than as zero, so a missing own row can be told from a
    // real reading of 0.
    EXPECT_FALSE(withoutOwn.battery);
    EXPECT_FALSE(withoutOwn.channelUtilization);
    EXPECT_FALSE(withoutOwn.airUtilTx);

    // The last own row counts when there are several.
    Node laterSelf = self;
    laterSelf.batteryLevel = 40;
    // The list now holds 87 first and 40 last for the same number, and 40 must win.
    EXPECT_EQ(RadioStats::of(nodes + QList<Node>{laterSelf}, {}, own, testInstant()).battery, 40);
}

}  // namespace
