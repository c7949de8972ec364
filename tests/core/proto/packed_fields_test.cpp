// Repeated numbers that the protocol writes packed: both the packed and the one-field-per-value
// forms parse to the same list, and writing always gives the packed form.

#include <gtest/gtest.h>

#include <vector>

#include "core/proto/messages.h"
#include "wire_bytes.h"

using namespace protocol_test;

namespace {

template <typename List>
std::vector<long long> values(const List& list) {
    return std::vector<long long>(list.begin(), list.end());
}

}  // namespace

TEST(PackedFields, traceroutesParseFromBothFormsAndWritePacked) {
    struct Case {
        const char* label;
        const char* wire;
        std::vector<long long> route;
        std::vector<long long> snrTowards;
        const char* written;
    };
    const Case cases[] = {
        {"unpacked route", "0D 01 00 00 00 0D 02 00 00 00", {1, 2}, {}, "0A 08 01 00 00 00 02 00 00 00"},
        {"packed route", "0A 08 01 00 00 00 02 00 00 00", {1, 2}, {}, "0A 08 01 00 00 00 02 00 00 00"},
        {"packed then unpacked", "0A 04 01 00 00 00 0D 02 00 00 00", {1, 2}, {}, "0A 08 01 00 00 00 02 00 00 00"},
        {"unpacked SNRs", "10 05 10 7C", {}, {5, 124}, "12 02 05 7C"},
        {"negative unpacked SNR",
         "10 80 FF FF FF FF FF FF FF FF 01",
         {},
         {-128},
         "12 0A 80 FF FF FF FF FF FF FF FF 01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto route = fromBuffer<durazodaze::RouteDiscovery>(bytesOf(c.wire));
        EXPECT_EQ(values(route.route()), c.route);
        EXPECT_EQ(values(route.snr_towards()), c.snrTowards);
        EXPECT_EQ(hexOf(route), dump(c.written));
    }
}

TEST(PackedFields, presetGroupKeepsUnlistedPresetsApart) {
    // Unpacked input is accepted.
    const auto group = fromBuffer<durazodaze::LoRaPresetGroup>(bytesOf("08 01 08 03"));
    EXPECT_EQ(values(group.presets()), (std::vector<long long>{1, 3}));
    EXPECT_EQ(hexOf(group), dump("0A 02 01 03"));

    // A preset number the enumeration does not list is left out of the list and written back
    // as a retained field.
    const auto withUnlisted = fromBuffer<durazodaze::LoRaPresetGroup>(bytesOf("0A 02 01 63"));
    EXPECT_EQ(values(withUnlisted.presets()), (std::vector<long long>{1}));
    EXPECT_EQ(hexOf(withUnlisted), dump("0A 01 01 08 63"));
}
