// Values from wider types checked against the range of the field they are meant for.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/proto/field_range.h"

// Tests each conversion at the last value that fits and the first that does not, such as
// 4294967295 and 4294967296, where a plain cast would wrap to 0. A value out of range throws
// std::invalid_argument and is not clamped.
TEST(FieldRange, unsigned32) {
    EXPECT_EQ(checkedUint32(0), 0u);
    EXPECT_EQ(checkedUint32(2147483648ll), 2147483648u);
    EXPECT_EQ(checkedUint32(4294967295ll), 4294967295u);
    EXPECT_THROW(checkedUint32(-1), std::invalid_argument);
    EXPECT_THROW(checkedUint32(4294967296ll), std::invalid_argument);
}

TEST(FieldRange, signed32) {
    EXPECT_EQ(checkedInt32(-2147483648ll), std::numeric_limits<qint32>::min());
    EXPECT_EQ(checkedInt32(2147483647ll), std::numeric_limits<qint32>::max());
    EXPECT_THROW(checkedInt32(2147483648ll), std::invalid_argument);
    EXPECT_THROW(checkedInt32(-2147483649ll), std::invalid_argument);
}

TEST(FieldRange, float32) {
    // This double is exactly the largest finite float, so it must pass unchanged.
    EXPECT_EQ(checkedFloat(3.4028234663852886e38), std::numeric_limits<float>::max());
    EXPECT_EQ(checkedFloat(-3.4028234663852886e38), std::numeric_limits<float>::lowest());
    EXPECT_THROW(checkedFloat(3.5e38), std::invalid_argument);
    EXPECT_THROW(checkedFloat(-1e39), std::invalid_argument);
    // NaN and infinity exist in a float too, so they pass the range check. NaN needs isnan because
    // it compares unequal to itself.
    EXPECT_TRUE(std::isnan(checkedFloat(std::nan(""))));
    EXPECT_TRUE(std::isinf(checkedFloat(std::numeric_limits<double>::infinity())));
    // 3.3 is held as the nearest 32-bit float.
    EXPECT_EQ(static_cast<double>(checkedFloat(3.3)), 3.299999952316284);
}
