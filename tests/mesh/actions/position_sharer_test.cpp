/*
 * Checks when a position fix is sent and what is remembered afterwards, and also the helpers that
 * encode a fix for the radio and read one from typed text. onFix() applies the interval and
 * distance rule, sends a packet to the own node and, when the outcome counts as shared, keeps the
 * fix as lastFix() and writes it onto the node's row. The next decision is measured from that
 * remembered fix, so tests of the rule send a first fix and then offer a second. The scripted
 * radio decides the delivery outcome.
 */
#include "actions_fixture.h"

#include "core/proto/wire.h"
#include "mesh/position_sharer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace {

using namespace std::chrono_literals;

// Metres per degree of latitude on the sphere the distance rule uses.
constexpr double metresPerDegree = 6371008.8 * M_PI / 180.0;

class PositionSharerTest : public ActionsFixture {
protected:
    void SetUp() override {
        ActionsFixture::SetUp();
        // These values differ from the fixes used below, so an untouched row can be told from an
        // updated one.
        putOwnNode(1.0, 2.0, 3);
    }

    // A new sharer remembers no fix, so the first valid one it gets goes out whatever the
    // interval.
    std::unique_ptr<PositionSharer> sharer() {
        return std::make_unique<PositionSharer>(*db, radio.sender(), radio.ownNum(), radio.nextId());
    }

    // A fix `after` the start and `northMetres` north of it; a negative `after` gives an older
    // one. The longitude stays the same, so the distance depends on latitude alone: 500 m is 500 /
    // 111195, about 0.0045 degrees.
    PositionFix fixAt(std::chrono::milliseconds after, double northMetres = 0.0,
                      std::optional<double> altitude = 120.0) const {
        return PositionFix{altitude, start.lat + northMetres / metresPerDegree, start.lon,
                           start.time.addMSecs(after.count())};
    }

    const PositionFix start{120.0, 55.75, 37.6, QDateTime(QDate(2026, 3, 14), QTime(12, 0))};
};

TEST_F(PositionSharerTest, FirstFixGoesToTheOwnNodeAndOntoItsRow) {
    auto s = sharer();
    // The coordinates have seven decimals, the finest step of the packet's integer units, and the
    // altitude ends in a half to show the rounding.
    const PositionFix fix{150.5, 55.7512345, -37.6054321, start.time};
    EXPECT_TRUE(awaitResult(s->onFix(fix)));
    EXPECT_EQ(s->lastFix(), fix);

    ASSERT_EQ(radio.sent.size(), 1);
    const durazodaze::MeshPacket& p = radio.sent.first();
    EXPECT_EQ(p.to(), ownNum);
    EXPECT_EQ(p.id(), radio.lastId);
    EXPECT_EQ(p.decoded().portnum(), durazodaze::POSITION_APP);
    // The has_ checks look at presence, so a field set explicitly to its default value would fail
    // too.
    EXPECT_FALSE(p.has_want_ack());
    EXPECT_FALSE(p.decoded().has_want_response());
    EXPECT_FALSE(p.has_priority());
    EXPECT_FALSE(p.has_channel());
    // Comparing the bytes with positionOf() leaves the encoding itself to the PositionOf test.
    EXPECT_EQ(p.decoded().payload(), positionOf(fix).SerializeAsString());

    const std::optional<Node> own = nodeRow(ownNum);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->latitude, 55.7512345);
    EXPECT_EQ(own->longitude, -37.6054321);
    // 150.5 is rounded away from zero before it is stored.
    EXPECT_EQ(own->altitude, 151);
    // Nothing else of the row changes.
    EXPECT_EQ(own->longName, QStringLiteral("Моя нода"));
}

TEST_F(PositionSharerTest, IntervalAndDistanceDecideWhichFixesFollow) {
    struct Case {
        const char* name;
        std::chrono::milliseconds after;
        double movedMetres;
        bool sent;
    };
    // The sharing interval is 15 minutes.
    const QList<Case> cases = {
        {"10 min, moved far", 10min, 500.0, false},
        {"a moment before the interval", 15min - 1ms, 500.0, false},
        {"at the interval, 60 m", 15min, 60.0, true},
        {"20 min, 30 m", 20min, 30.0, false},
        {"20 min, just under 50 m", 20min, 49.9, false},
        {"20 min, just over 50 m", 20min, 50.1, true},
        {"20 min, 60 m", 20min, 60.0, true},
        {"a moment before four intervals, still", 60min - 1ms, 0.0, false},
        {"four intervals, still", 60min, 0.0, true},
        {"three hours, still", 180min, 0.0, true},
        {"an older fix", -5min, 500.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        radio.sent.clear();
        auto s = sharer();
        ASSERT_EQ(s->interval(), 900s);
        ASSERT_TRUE(awaitResult(s->onFix(fixAt(0ms))));
        const PositionFix next = fixAt(c.after, c.movedMetres);
        // Asked before onFix(), which may remember this very fix and so change the answer.
        EXPECT_EQ(s->shouldSend(next), c.sent);
        EXPECT_EQ(awaitResult(s->onFix(next)), c.sent);
        EXPECT_EQ(radio.sent.size(), c.sent ? 2 : 1);
        // A declined fix must not become the reference. Otherwise steps of 30 m would each be
        // measured from the one before and never add up to the distance needed.
        EXPECT_EQ(s->lastFix(), c.sent ? next : fixAt(0ms));
    }
}

TEST_F(PositionSharerTest, TheIntervalFollowsTheSetting) {
    auto s = sharer();
    // With 5 minutes the limit for a node standing still becomes 4 x 5 = 20 minutes, which the
    // last check reaches exactly.
    s->setInterval(5min);
    ASSERT_TRUE(awaitResult(s->onFix(fixAt(0ms))));
    EXPECT_FALSE(s->shouldSend(fixAt(4min, 100.0)));
    EXPECT_TRUE(s->shouldSend(fixAt(5min, 60.0)));
    EXPECT_TRUE(s->shouldSend(fixAt(20min)));
}

// A refused or lost packet is not remembered, so the next fix is tried again; a failed or
// unanswered one still counts as shared.
TEST_F(PositionSharerTest, OnlyRefusedOrLostPacketsAreForgotten) {
    // The flag tells whether the fix counts as shared after that delivery status.
    const QList<std::pair<DeliveryStatus, bool>> cases = {
        {DeliveryStatus::acked, true},     {DeliveryStatus::failed, true},        {DeliveryStatus::timeout, true},
        {DeliveryStatus::rejected, false}, {DeliveryStatus::disconnected, false},
    };
    for (const auto& [status, shared] : cases) {
        SCOPED_TRACE(deliveryStatusName(status).toStdString());
        // A shared case has overwritten the row, so each case puts the starting values back.
        putOwnNode(1.0, 2.0, 3);
        radio.sent.clear();
        radio.status = status;
        auto s = sharer();
        EXPECT_EQ(awaitResult(s->onFix(fixAt(0ms))), shared);
        EXPECT_EQ(s->lastFix().has_value(), shared);
        const std::optional<Node> own = nodeRow(ownNum);
        EXPECT_EQ(own->latitude, shared ? start.lat : 1.0);
        EXPECT_EQ(own->altitude, shared ? 120 : 3);

        // The very next fix, a second later and in the same place.
        radio.status = DeliveryStatus::acked;
        // After a shared fix, one second is far below the interval and the fix is declined. After
        // a forgotten one there is nothing to compare with, so it goes out as a first fix.
        EXPECT_EQ(awaitResult(s->onFix(fixAt(1s))), !shared);
        EXPECT_EQ(radio.sent.size(), shared ? 1 : 2);
    }
}

TEST_F(PositionSharerTest, AFixWithoutAltitudeClearsTheStoredOne) {
    auto s = sharer();
    EXPECT_TRUE(awaitResult(s->onFix(fixAt(0ms, 0.0, std::nullopt))));
    ASSERT_EQ(radio.sent.size(), 1);
    const auto position =
        fromBuffer<durazodaze::Position>(QByteArray::fromStdString(radio.sent.first().decoded().payload()));
    EXPECT_FALSE(position.has_altitude());
    // The row began with altitude 3; a missing altitude has to erase it, or the old height would
    // stand beside the new coordinates.
    EXPECT_EQ(nodeRow(ownNum)->altitude, std::nullopt);
}

TEST_F(PositionSharerTest, NothingHappensWhileTheRadioIsNotReady) {
    // Without an own node number there is no destination, and onFix() answers false instead of
    // failing.
    radio.own = std::nullopt;
    auto s = sharer();
    EXPECT_FALSE(awaitResult(s->onFix(fixAt(0ms))));
    EXPECT_TRUE(radio.sent.isEmpty());
    EXPECT_FALSE(s->lastFix());
    EXPECT_EQ(nodeRow(ownNum)->latitude, 1.0);
}

TEST_F(PositionSharerTest, AFixThatIsNoPlaceOnEarthIsNotSent) {
    auto s = sharer();
    // NaN compares false with both limits, so a check that only looks for values outside the range
    // would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const PositionFix& fix :
         {PositionFix{std::nullopt, 90.5, 0.0, start.time}, PositionFix{std::nullopt, 0.0, -180.5, start.time},
          PositionFix{std::nullopt, nan, 10.0, start.time}}) {
        EXPECT_FALSE(awaitResult(s->onFix(fix)));
    }
    EXPECT_TRUE(radio.sent.isEmpty());
    EXPECT_FALSE(s->lastFix());
}

TEST_F(PositionSharerTest, SenderErrorsReachTheCallerAndNothingIsRemembered) {
    auto s = sharer();
    // The sender can fail in two ways, by throwing from the call or by returning a failed future.
    // The caller sees both as an error of the future from onFix().
    radio.failure = ScriptedRadio::Failure::throws;
    EXPECT_EQ(errorOf(s->onFix(fixAt(0ms))), QStringLiteral("sender broke"));
    radio.failure = ScriptedRadio::Failure::failedFuture;
    EXPECT_EQ(errorOf(s->onFix(fixAt(0ms))), QStringLiteral("link broke"));
    EXPECT_FALSE(s->lastFix());
    EXPECT_EQ(nodeRow(ownNum)->latitude, 1.0);
}

TEST(PositionOf, UnitsRoundingTimeAndSource) {
    // The 999 ms at the end must be dropped: rounding would give the next second.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(1773489600999LL);
    durazodaze::Position p = positionOf(PositionFix{10.5, 55.75, -37.6, time});
    // Degrees are sent as whole numbers of 1e-7 degree: 55.75 x 10000000 = 557500000.
    EXPECT_EQ(p.latitude_i(), 557500000);
    EXPECT_EQ(p.longitude_i(), -376000000);
    EXPECT_EQ(p.altitude(), 11);
    EXPECT_EQ(p.time(), 1773489600u);
    EXPECT_EQ(p.timestamp(), 1773489600u);
    EXPECT_EQ(p.location_source(), durazodaze::Position_LocSource_LOC_EXTERNAL);

    // Halves go away from zero.
    p = positionOf(PositionFix{-10.5, -90.0, 180.0, time});
    EXPECT_EQ(p.altitude(), -11);
    EXPECT_EQ(p.latitude_i(), -900000000);
    EXPECT_EQ(p.longitude_i(), 1800000000);
    EXPECT_EQ(positionOf(PositionFix{-0.5, 0, 0, time}).altitude(), -1);
    // 0.4 rounds to 0, unlike a missing altitude, which leaves the field unset.
    EXPECT_EQ(positionOf(PositionFix{0.4, 0, 0, time}).altitude(), 0);
    EXPECT_FALSE(positionOf(PositionFix{std::nullopt, 0, 0, time}).has_altitude());
}

TEST(ManualFix, ReadsTypedCoordinates) {
    const QDateTime time(QDate(2026, 3, 14), QTime(9, 30));
    struct Case {
        QString lat, lon, alt;
        std::optional<PositionFix> expected;
    };
    // A comma or a point separates decimals and outer spaces are ignored. A blank altitude gives a
    // fix without one, but an unreadable altitude rejects the whole input, as does 1e999, which
    // does not fit a double. Hexadecimal, inf, nan and non-Latin digits are refused even though
    // some number parsers accept them.
    const QList<Case> cases = {
        {QStringLiteral(" 55,75 "), QStringLiteral("37.6"), QString(), PositionFix{std::nullopt, 55.75, 37.6, time}},
        {QStringLiteral("-90"), QStringLiteral("180"), QStringLiteral("  "), PositionFix{std::nullopt, -90, 180, time}},
        {QStringLiteral("90"), QStringLiteral("-180"), QStringLiteral("12,5"), PositionFix{12.5, 90, -180, time}},
        {QStringLiteral("+1.5e1"), QStringLiteral("-2E-1"), QStringLiteral("-7"), PositionFix{-7.0, 15, -0.2, time}},
        {QStringLiteral(".5"), QStringLiteral("1."), QStringLiteral("1e3"), PositionFix{1000.0, 0.5, 1.0, time}},
        {QStringLiteral("91"), QStringLiteral("0"), QString(), std::nullopt},
        {QStringLiteral("-90.0001"), QStringLiteral("0"), QString(), std::nullopt},
        {QStringLiteral("0"), QStringLiteral("180.5"), QString(), std::nullopt},
        {QStringLiteral("северная"), QStringLiteral("0"), QString(), std::nullopt},
        {QStringLiteral("55.75"), QStringLiteral("37.6"), QStringLiteral("высоко"), std::nullopt},
        {QString(), QStringLiteral("0"), QString(), std::nullopt},
        {QStringLiteral("1,5,5"), QStringLiteral("0"), QString(), std::nullopt},
        {QStringLiteral("1 5"), QStringLiteral("0"), QString(), std::nullopt},
        {QStringLiteral("inf"), QStringLiteral("0"), QString(), std::nullopt},
        {QStringLiteral("nan"), QStringLiteral("0"), QString(), std::nullopt},
        {QStringLiteral("0x10"), QStringLiteral("0"), QString(), std::nullopt},
        {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1e999"), std::nullopt},
        {QStringLiteral("١٢"), QStringLiteral("0"), QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.lat + QStringLiteral(" | ") + c.lon + QStringLiteral(" | ") + c.alt).toStdString());
        const std::optional<PositionFix> fix = manualFix(c.lat, c.lon, c.alt, time);
        // Has to stop the test on a mismatch, because the lines below dereference both optionals.
        ASSERT_EQ(fix.has_value(), c.expected.has_value());
        if (!fix) continue;
        EXPECT_DOUBLE_EQ(fix->lat, c.expected->lat);
        EXPECT_DOUBLE_EQ(fix->lon, c.expected->lon);
        EXPECT_EQ(fix->altitude.has_value(), c.expected->altitude.has_value());
        if (fix->altitude) {
            EXPECT_DOUBLE_EQ(*fix->altitude, *c.expected->altitude);
        }
        EXPECT_EQ(fix->time, time);
    }
}

}  // namespace
