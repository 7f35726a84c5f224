/*
 * Checks the conversions between library values and integer panel fields. ToField scales by a
 * factor and rounds, FromField divides a field back by the same factor, and RangeHeader fills a
 * two-argument template with both range ends scaled to fields.
 */
#include "main/PanelFields.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct FieldCase
{
    double value;
    double factor;
    int field;
};

class PanelFieldsTest : public ::testing::TestWithParam<FieldCase>
{
};

// The integer part of value * factor + 0.5, held to the int range.
TEST_P(PanelFieldsTest, ToField)
{
    const FieldCase& c = GetParam();
    EXPECT_EQ(lucor::ToField(c.value, c.factor), c.field) << c.value << " * " << c.factor;
}

INSTANTIATE_TEST_SUITE_P(
    Values, PanelFieldsTest,
    ::testing::Values(FieldCase{100e-6, 1e6, 100}, FieldCase{23.6, 1.0, 24}, FieldCase{23.4, 1.0, 23},
                      FieldCase{0.0015, 1000.0, 2}, FieldCase{-0.3, 1.0, 0}, FieldCase{-2.7, 1.0, -2},
                      FieldCase{1e12, 1e6, std::numeric_limits<int>::max()},
                      FieldCase{-1e12, 1e6, std::numeric_limits<int>::min()},
                      FieldCase{std::numeric_limits<double>::quiet_NaN(), 1.0, 0},
                      FieldCase{std::numeric_limits<double>::infinity(), 1.0, std::numeric_limits<int>::max()}));

TEST(PanelFields, FieldBackToLibraryUnits)
{
    EXPECT_DOUBLE_EQ(lucor::FromField(250, 1e6), 250e-6);
    EXPECT_DOUBLE_EQ(lucor::FromField(24, 1.0), 24.0);
    // Both ends are scaled by 1000 before formatting, so 0.0 and 1.5 become "0" and "1500".
    EXPECT_EQ(lucor::RangeHeader(QStringLiteral("Current\n%1 - %2[mA]"), 0.0, 1.5, 1000.0), "Current\n0 - 1500[mA]");
}

} // namespace
