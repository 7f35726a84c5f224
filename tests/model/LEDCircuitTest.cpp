/*
 * Checks CLightheadLEDCircuit, which takes one CLightheadLEDData record and derives from it a
 * channel list, five IRangeValue ranges, and the electrical and thermal limit formulas. Every case
 * starts from SampleCircuit, so the expected numbers trace back to 4 LEDs in series, 2 strings in
 * parallel, Uf 1.9 and Rf 4 per LED. Degenerate records and NaN inputs check which results fall to
 * 0 and which come back as NaN.
 */
#include "ModelSamples.h"
#include "model/CLightheadLEDCircuit.h"

#include <gtest/gtest.h>

#include <cmath>

using lucor::CLightheadLEDCircuit;
using lucor::CLightheadLEDData;
using lucor::IRangeValue;
using lucor::test::SampleCircuit;

namespace {

// Every range starts at 0 with its value at 0. Only the maximum differs, and it is compared within
// 1e-12 because it is computed.
void ExpectRange(IRangeValue* range, double max, const char* what)
{
    EXPECT_EQ(range->GetMin(), 0.0) << what;
    EXPECT_NEAR(range->GetMax(), max, 1e-12) << what;
    EXPECT_EQ(range->GetValue(), 0.0) << what;
}

} // namespace

TEST(LEDCircuit, ConstructionDerivesChannelsAndRanges)
{
    // Channels run from first_channel 3 over joined_channel_count 2, giving 3 and 4. The pulse and
    // DC maxima are the per-LED limits times parallel_count 2: 4 × 2 = 8 and 0.03 × 2 = 0.06. The
    // voltage maximum equals CalcVoltage at the pulse maximum, 4 × (1.9 + 4 × 8 / 2) = 71.6. The
    // on time maximum is led_max_on_time.
    CLightheadLEDCircuit circuit(SampleCircuit());
    EXPECT_EQ(circuit.GetJoinedChannels(), std::vector<int>({3, 4}));
    ExpectRange(circuit.GetPulseCurrentRange(), 8.0, "pulse");
    ExpectRange(circuit.GetDCCurrentRange(), 0.06, "dc");
    ExpectRange(circuit.GetVoltageRange(), 71.6, "voltage");
    ExpectRange(circuit.GetOnTimeRange(), 1.0, "on time");
    ExpectRange(circuit.GetOffTimeRange(), 0.1092, "off time");
}

TEST(LEDCircuit, VoltageAndCurrentFollowTheLEDLine)
{
    CLightheadLEDCircuit circuit(SampleCircuit());
    // The line is serial_count × (Uf + Rf × I / parallel_count), so 4 × (1.9 + 4 × 1 / 2) = 15.6,
    // and CalcCurrent inverts it. Below the knee, 4 gives (4 / 4 - 1.9) × 2 / 4 = -0.45, a
    // negative current that is returned as is.
    EXPECT_NEAR(circuit.CalcVoltage(1.0), 15.6, 1e-12);
    EXPECT_NEAR(circuit.CalcCurrent(15.6), 1.0, 1e-12);
    EXPECT_NEAR(circuit.CalcCurrent(4.0), -0.45, 1e-12) << "no clamping below the knee";
    EXPECT_NEAR(circuit.CalcVoltage(100.0), 807.6, 1e-9) << "no clamping above the range";
}

TEST(LEDCircuit, LimitFormulas)
{
    CLightheadLEDCircuit circuit(SampleCircuit());
    struct Case
    {
        const char* what;
        double result;
        double expected;
    };
    // Worked out apart from the code, to nine significant digits; a clamped
    // result is exact.
    const Case cases[] = {
        {"pulse 1 ms / 9 ms", circuit.CalcMaxPulseCurrent(0.001, 0.009), 0.485409031},
        {"pulse without on time", circuit.CalcMaxPulseCurrent(0.0, 0.009), 0.0},
        {"pulse above the longest", circuit.CalcMaxPulseCurrent(2.0, 0.009), 0.0},
        {"pulse clamped to its range", circuit.CalcMaxPulseCurrent(0.00001, 1.0), 8.0},
        {"on time at 2 A", circuit.CalcMaxOnTime(2.0, 0.01), 0.000117869328},
        {"negative on time raised to 0", circuit.CalcMaxOnTime(0.02, 0.001), 0.0},
        {"off time at 0.3 A after 0.5 ms", circuit.CalcMinOffTime(0.3, 0.0005), 0.00194980725},
        {"off time at 1 A after 0.2 ms", circuit.CalcMinOffTime(1.0, 0.0002), 0.00511852677},
        {"off time of a low current", circuit.CalcMinOffTime(0.05, 0.001), 0.0},
    };
    // The tolerance is relative, so an expected 0 allows no error at all. The zero results must
    // therefore match exactly: no on time, an on time above led_max_on_time 1, a negative on time,
    // and 0.05 A, which lies below the 0.06 DC maximum.
    for (const Case& c : cases)
        EXPECT_NEAR(c.result, c.expected, 1e-8 * c.expected) << c.what;
    // At 2 A after 1 ms, CalcMinOffTime returns NaN rather than 0.
    EXPECT_TRUE(std::isnan(circuit.CalcMinOffTime(2.0, 0.001))) << "negative logarithm argument";
}

TEST(LEDCircuit, LimitFormulasAgreeWithEachOther)
{
    CLightheadLEDCircuit circuit(SampleCircuit());
    // The three formulas describe one relation. Take the pulse current allowed for 1 ms on and 9
    // ms off; fed back with either time, it must return the other time within 1e-9.
    const double current = circuit.CalcMaxPulseCurrent(0.001, 0.009);
    EXPECT_NEAR(circuit.CalcMaxOnTime(current, 0.009), 0.001, 1e-9);
    EXPECT_NEAR(circuit.CalcMinOffTime(current, 0.001), 0.009, 1e-9);
}

TEST(LEDCircuit, PowerAndItsInverse)
{
    CLightheadLEDCircuit circuit(SampleCircuit());
    // CalcPower works per LED from Uf and Rf alone, with no serial or parallel factor: 4 × 0.5² +
    // 1.9 × 0.5 = 1.95. SolvePower maps 1.95 back to 0.5.
    EXPECT_NEAR(circuit.CalcPower(0.5), 4.0 * 0.25 + 1.9 * 0.5, 1e-12);
    EXPECT_NEAR(circuit.SolvePower(circuit.CalcPower(0.5)), 0.5, 1e-12);
}

TEST(LEDCircuit, DegenerateRecordsAllowNoPulse)
{
    struct Case
    {
        const char* what;
        double CLightheadLEDData::*field;
    };
    const Case cases[] = {{"Rf", &CLightheadLEDData::led_rf},
                          {"P", &CLightheadLEDData::led_max_dc_power},
                          {"tau", &CLightheadLEDData::led_rc_thermal}};
    for (const Case& c : cases) {
        CLightheadLEDData data = SampleCircuit();
        // Each case zeroes one field through a member pointer. Rf, the DC power or the thermal
        // constant at 0 each collapse the pulse current range to [0, 0].
        data.*c.field = 0.0;
        CLightheadLEDCircuit circuit(data);
        EXPECT_EQ(circuit.GetPulseCurrentRange()->GetMin(), 0.0) << c.what;
        EXPECT_EQ(circuit.GetPulseCurrentRange()->GetMax(), 0.0) << c.what;
    }
    CLightheadLEDData data = SampleCircuit();
    data.led_rf = 0.0;
    CLightheadLEDCircuit circuit(data);
    // With Rf 0, CalcCurrent gives 0 for any input, even a negative voltage. The voltage line
    // becomes flat, so its maximum is 4 × 1.9 = 7.6 whatever the current.
    EXPECT_EQ(circuit.CalcCurrent(15.6), 0.0);
    EXPECT_EQ(circuit.CalcCurrent(-3.0), 0.0);
    EXPECT_NEAR(circuit.GetVoltageRange()->GetMax(), 4 * 1.9, 1e-12) << "the voltage keeps the first pulse maximum";
}

TEST(LEDCircuit, NaNFailsEveryGuard)
{
    CLightheadLEDData data = SampleCircuit();
    // With a NaN DC power, these three limits return 0. That includes CalcMinOffTime(2.0, 0.001),
    // which is NaN for the unchanged sample.
    data.led_max_dc_power = std::nan("");
    CLightheadLEDCircuit circuit(data);
    EXPECT_EQ(circuit.CalcMaxPulseCurrent(0.001, 0.009), 0.0);
    EXPECT_EQ(circuit.CalcMaxOnTime(2.0, 0.01), 0.0);
    EXPECT_EQ(circuit.CalcMinOffTime(2.0, 0.001), 0.0);
}

TEST(LEDCircuit, KeepsItsRecord)
{
    CLightheadLEDData data = SampleCircuit();
    data.description = "RED";
    // A joined_channel_count of 0 yields no channels at all. The description and serial_count are
    // read straight off the circuit.
    data.joined_channel_count = 0;
    CLightheadLEDCircuit circuit(data);
    EXPECT_EQ(circuit.GetDescription(), "RED");
    EXPECT_TRUE(circuit.GetJoinedChannels().empty());
    EXPECT_EQ(circuit.serial_count, 4);
}
