/*
 * Checks CRangeValue, a value kept inside a [min, max] interval. SetRange adjusts the bounds and
 * pulls the stored value inside them, SetValue clamps and stores, and LimitRange clamps without
 * storing.
 */
#include "model/CRangeValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using lucor::CRangeValue;

TEST(RangeValue, NewReadsZero)
{
    CRangeValue range;
    EXPECT_EQ(range.GetMin(), 0.0);
    EXPECT_EQ(range.GetMax(), 0.0);
    EXPECT_EQ(range.GetValue(), 0.0);
}

TEST(RangeValue, CrossedBoundsLetTheMaximumWin)
{
    CRangeValue range;
    // Crossed bounds 5 and 3 are resolved toward the maximum: the minimum drops to 3 and the value
    // is clamped to 3.
    range.SetRange(5, 3);
    EXPECT_EQ(range.GetMin(), 3.0);
    EXPECT_EQ(range.GetMax(), 3.0);
    EXPECT_EQ(range.GetValue(), 3.0);
}

TEST(RangeValue, SetValueAndLimitRangeClampIntoTheInterval)
{
    struct Case
    {
        double proposed;
        double expected;
    };
    const Case cases[] = {{12, 10}, {-1, 0}, {10, 10}, {0, 0}, {4.5, 4.5}};
    for (const Case& c : cases) {
        CRangeValue range;
        range.SetRange(0, 10);
        range.SetValue(7);
        // Each proposal is tried both ways against a stored 7 in [0, 10]. 12 and -1 clamp to the
        // bounds, while the bounds themselves and 4.5 pass unchanged.
        EXPECT_EQ(range.LimitRange(c.proposed), c.expected) << c.proposed;
        EXPECT_EQ(range.GetValue(), 7.0) << "LimitRange must not store";
        range.SetValue(c.proposed);
        EXPECT_EQ(range.GetValue(), c.expected) << c.proposed;
    }
}

TEST(RangeValue, NarrowingLowersTheValueAndWideningKeepsIt)
{
    CRangeValue range;
    range.SetRange(0, 10);
    range.SetValue(7);
    // Narrowing to [0, 4] lowers 7 to 4. Widening again does not bring 7 back, and raising the
    // minimum to 6 lifts 4 to 6.
    range.SetRange(0, 4);
    EXPECT_EQ(range.GetValue(), 4.0);
    range.SetRange(0, 10);
    EXPECT_EQ(range.GetValue(), 4.0);
    range.SetRange(6, 10);
    EXPECT_EQ(range.GetValue(), 6.0);
}

TEST(RangeValue, NaNPassesThrough)
{
    CRangeValue range;
    range.SetRange(0, 10);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN compares false against both bounds, so it is neither clamped nor replaced.
    range.SetValue(nan);
    EXPECT_TRUE(std::isnan(range.GetValue()));
    EXPECT_TRUE(std::isnan(range.LimitRange(nan)));
}
