// Dotted versions compared as numbers, field by field.
#include "CompareVersions.h"

#include <gtest/gtest.h>

using lucor::CompareVersions;

// Each case runs both ways round, so swapping the arguments must flip the sign. For example,
// "1.10" against "1.9" gives 1, because 10 > 9 as numbers, and the reverse gives -1.
TEST(CompareVersions, NumericFieldsMissingOnesCountAsZero)
{
    struct Case
    {
        const char* a;
        const char* b;
        int result;
    };
    // Missing, empty and non-numeric fields are expected to compare like 0, so "1..2" equals
    // "1.0.2". "99999999999" is expected to equal "0".
    const Case cases[] = {
        {"1.10", "1.9", 1},   {"2", "10", -1},       {"1.2", "1.2.0", 0},   {"1.2", "1.2.1", -1},
        {"", "", 0},          {"", "0", 0},          {"", "1", -1},         {"1.x", "1.0", 0},
        {"1..2", "1.0.2", 0}, {"2.0", "1.99.99", 1}, {"1.3.0.0", "1.3", 0}, {"99999999999", "0", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a << " against " << c.b;
        EXPECT_EQ(CompareVersions(c.b, c.a), -c.result) << c.b << " against " << c.a;
    }
}
