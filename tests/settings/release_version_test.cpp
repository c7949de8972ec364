// Version texts of releases: which texts read as a version, and which version is the later one.
#include "settings/release_version.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Blanks around the text and one lowercase v are dropped, two numbers are required, and an absent
// third counts as 0, so "  v1.4 " reads as {1, 4, 0}. What follows the numbers, such as -beta or
// +17, is ignored. A number too large to hold gives nullopt, not a wrapped value.
TEST(ReleaseVersion, ParsesTheLeadingNumbers) {
    struct Case {
        const char* text;
        std::optional<ReleaseVersion> version;
    } const cases[] = {
        {"1.4.2", ReleaseVersion{1, 4, 2}},
        {"  v1.4 ", ReleaseVersion{1, 4, 0}},
        {"1.4.2-beta", ReleaseVersion{1, 4, 2}},
        {"1.4.2+17", ReleaseVersion{1, 4, 2}},
        {"10.20", ReleaseVersion{10, 20, 0}},
        {"vv2.0.0", std::nullopt},
        {"V1.2.3", std::nullopt},
        {"1", std::nullopt},
        {"release-1.2", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999.1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseVersion(QString::fromUtf8(c.text)), c.version) << c.text;
}

// Parts are compared as numbers: 1.10.0 is later than 1.9.9, though as text it would sort before
// it. An unreadable text on either side gives false, and 0.1.10+38 equals 0.1.10 because the
// suffix is dropped.
TEST(ReleaseVersion, NewerComparesNumbers) {
    struct Case {
        const char* candidate;
        const char* installed;
        bool newer;
    } const cases[] = {
        {"1.10.0", "1.9.9", true}, {"v1.10.0", "1.9.9", true}, {"1.10.0", "v1.9.9", true},
        {"1.4", "1.4.0", false},   {"1.4.0", "1.4", false},    {"1.4.1", "1.4.2", false},
        {"1.4.2", "1.4.1", true},  {"2.0.0", "1.99.99", true}, {"1.9.9", "1.10.0", false},
        {"beta", "0.0.1", false},  {"1.0.0", "beta", false},   {"0.1.10+38", "0.1.10", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNewerVersion(QString::fromUtf8(c.candidate), QString::fromUtf8(c.installed)), c.newer)
            << c.candidate << " vs " << c.installed;
}

}  // namespace
