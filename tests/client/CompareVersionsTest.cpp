/*
 * Checks CompareVersions against a table of version pairs, in both orders, so each case also
 * checks that swapping the arguments negates the result.
 */
#include "main/CompareVersions.h"

#include <gtest/gtest.h>

namespace {

struct VersionCase
{
    const char* a;
    const char* b;
    int expected;
};

class CompareVersionsTest : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(CompareVersionsTest, ComparesFieldsAsNumbers)
{
    const VersionCase& c = GetParam();
    EXPECT_EQ(lucor::CompareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected)
        << c.a << " against " << c.b;
    // The comparison is antisymmetric.
    EXPECT_EQ(lucor::CompareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.expected);
}

INSTANTIATE_TEST_SUITE_P(Versions, CompareVersionsTest,
                         ::testing::Values(VersionCase{"1.10", "1.9", 1}, VersionCase{"2", "10", -1},
                                           VersionCase{"1.3.0.0", "1.3.0.0", 0}, VersionCase{"1.2", "1.2.0", 0},
                                           VersionCase{"1.2", "1.2.1", -1}, VersionCase{"", "", 0},
                                           VersionCase{"", "0", 0}, VersionCase{"", "1", -1},
                                           VersionCase{"1.x", "1.0", 0}, VersionCase{"1..2", "1.0.2", 0},
                                           VersionCase{"1.99999999999", "1.0", 0},
                                           VersionCase{"3.0.0.1", "3.0.0.0.9", 1}));

} // namespace
