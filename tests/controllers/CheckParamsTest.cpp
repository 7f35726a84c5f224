// The parameter check: the controller's own limits, then the limits of the
// lighthead's circuits.
#include "ControllerSamples.h"

#include "model/ILuLightheadCircuit.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lucor;
using namespace lucor::test;

namespace {

// A controller with 4 channels, 1 voltage output, 2 trigger inputs and the
// sample lighthead (circuits on channels [0, 1] and [2]; channel 3 unused).
class CheckParamsTest : public ::testing::Test
{
protected:
    // Runs before every test, so each test starts with one lighthead whose circuits join channels
    // 0 and 1, and channel 2.
    void SetUp() override { Attach(SampleLighthead()); }

    // Attaches a lighthead the way a device reports one: the work record is copied, its lighthead
    // image is replaced by the encoded format, and the record is imported back. The assertion
    // stops the test unless the import gave exactly one lighthead.
    void Attach(const CDIDLightheadFormat& format)
    {
        DeviceRecord record = controller->GetWorkRecord();
        record.lightheadImage = ImageOf(format);
        controller->ImportParams(record);
        ASSERT_EQ(controller->GetLightheadCount(), 1);
    }
    // Sets the current outputs in order from channel 0; a shorter list leaves the later channels
    // as they were.
    void SetCurrents(std::initializer_list<double> currents)
    {
        int i = 0;
        for (double current : currents)
            controller->GetCurrentOutputParams(i++)->SetValue(current);
    }
    double Current(int i) { return controller->GetCurrentOutputParams(i)->GetValue(); }
    // Circuit i of the only lighthead, so it is valid only after Attach has succeeded.
    ILuLightheadCircuit* Circuit(int i) { return controller->GetLighthead(0)->GetCircuit(i); }

    // Initialised before SetUp runs, so Attach always has a controller to import into.
    std::unique_ptr<CLuControllerNWLUX> controller = MakeNetworkController(4, 1, 2);
};

// The running mode is left at its default off here, so CheckParams applies only the controller's
// 20 A pulse limit. The 0.2 A and 0.6 A pair keeps its values, unlike in continuous mode, and so
// does the trigger index of channel 1.
TEST_F(CheckParamsTest, OffModeAppliesOnlyThePulseLimitOfTheController)
{
    SetCurrents({0.2, 0.6, 19.0, 0.3});
    controller->SetTriggerIndex(1, 1);
    controller->GetVoltageOutputParams(0)->SetValue(30.0);
    controller->CheckParams();
    EXPECT_EQ(Current(0), 0.2);
    EXPECT_EQ(Current(1), 0.6);
    EXPECT_EQ(Current(2), 19.0) << "below the pulse limit of 20 A";
    EXPECT_EQ(Current(3), 0.3) << "the unused channel keeps its current when off";
    EXPECT_EQ(controller->GetTriggerIndex(1), 1);
}

// The first two arguments are the continuous and pulse current limits and the last two the voltage
// minimum and maximum, as the expectations below show. With no lighthead attached, only these
// limits act on the outputs.
TEST_F(CheckParamsTest, ControllerLimitsWithoutLighthead)
{
    auto bare = MakeNetworkController(2, 1, 2);
    bare->SetControllerLimits(5.0, 20.0, 12.0, 24.0);
    // The ranges are rebuilt here and not again below, so the second SetControllerLimits call
    // narrows the limits while the voltage range stays 12 to 24 V.
    bare->ResetRanges();
    bare->SetRunningMode(RUNNING_MODE_CONTINUOUS);
    bare->GetCurrentOutputParams(0)->SetValue(10.0);
    bare->GetCurrentOutputParams(1)->SetValue(3.0);
    bare->CheckParams();
    EXPECT_EQ(bare->GetCurrentOutputParams(0)->GetValue(), 5.0) << "continuous limit";
    EXPECT_EQ(bare->GetCurrentOutputParams(1)->GetValue(), 3.0) << "no lighthead: no circuit limit";

    // Limits narrower than the ranges.
    bare->SetControllerLimits(5.0, 20.0, 14.0, 20.0);
    bare->GetVoltageOutputParams(0)->SetValue(12.0);
    bare->CheckParams();
    // 12 V lies below the new 14 V minimum and is raised to it; 24 V lies above the 20 V maximum
    // and is lowered to it.
    EXPECT_EQ(bare->GetVoltageOutputParams(0)->GetValue(), 14.0);
    bare->GetVoltageOutputParams(0)->SetValue(24.0);
    bare->CheckParams();
    EXPECT_EQ(bare->GetVoltageOutputParams(0)->GetValue(), 20.0);
}

// The circuit on channels 0 and 1 receives the sum 0.2 + 0.6 = 0.8 A, which its limit lets
// through, split equally as 0.4 A each. Channel 2's 3 A is clamped to its circuit's DC maximum,
// and channel 3, driven by no circuit, is set to 0.
TEST_F(CheckParamsTest, ContinuousModeSharesTheLimitedSumEqually)
{
    controller->SetRunningMode(RUNNING_MODE_CONTINUOUS);
    SetCurrents({0.2, 0.6, 3.0, 0.3});
    controller->CheckParams();
    EXPECT_DOUBLE_EQ(Current(0), 0.4);
    EXPECT_DOUBLE_EQ(Current(1), 0.4);
    EXPECT_DOUBLE_EQ(Current(2), Circuit(1)->GetDCCurrentRange()->GetMax());
    EXPECT_EQ(Current(3), 0.0) << "no circuit drives channel 3";
}

TEST_F(CheckParamsTest, PulsedChannelsFollowTheirFirstChannelsTrigger)
{
    controller->SetRunningMode(RUNNING_MODE_EXTERNAL_TRIGGER);
    controller->SetTriggerIndex(0, 1);
    controller->SetTriggerIndex(1, 0);
    // Two trigger inputs exist, so index 2 names none and CheckParams turns it into -1.
    controller->SetTriggerIndex(2, 2); // the trigger count: no input
    controller->GetTriggerOnTime(1)->SetValue(100e-6);
    SetCurrents({0.2, 0.6, 30.0, 0.0});
    controller->CheckParams();
    EXPECT_EQ(controller->GetTriggerIndex(0), 1);
    // Channel 1 is joined with channel 0 in one circuit, so it takes channel 0's trigger 1 instead
    // of its own 0.
    EXPECT_EQ(controller->GetTriggerIndex(1), 1);
    EXPECT_EQ(controller->GetTriggerIndex(2), -1);
    EXPECT_DOUBLE_EQ(Current(0), 0.4);
    // Channel 2 has no trigger input left, so its 30 A is cut only to the controller's 20 A pulse
    // limit.
    EXPECT_DOUBLE_EQ(Current(2), 20.0) << "without a trigger input the lighthead does not limit";
}

// The 0.5 s on-time lies beyond what the circuit allows for a pulse, so the circuit is handled as
// continuous. The 6 A sum drops to 1 A, which is shared as 0.5 A per channel, while the on and off
// times themselves are not clamped.
TEST_F(CheckParamsTest, OnTimeBeyondTheCircuitCountsAsContinuous)
{
    controller->SetRunningMode(RUNNING_MODE_SOFTWARE_TRIGGER);
    controller->SetTriggerIndex(0, 0);
    controller->GetTriggerOnTime(0)->SetValue(0.5);
    controller->GetTriggerOffTime(0)->SetValue(0.001);
    SetCurrents({3.0, 3.0});
    controller->CheckParams();
    EXPECT_DOUBLE_EQ(Current(0), 0.5);
    EXPECT_DOUBLE_EQ(Current(1), 0.5);
    EXPECT_EQ(controller->GetTriggerOnTime(0)->GetValue(), 0.5) << "times are left alone";
    EXPECT_EQ(controller->GetTriggerOffTime(0)->GetValue(), 0.001);
}

TEST_F(CheckParamsTest, OffTimeGrowsToTheMinimumOffTime)
{
    controller->SetRunningMode(RUNNING_MODE_INTERNAL_TRIGGER);
    controller->SetTriggerIndex(0, 0);
    controller->SetTriggerIndex(1, 0);
    controller->GetTriggerOnTime(0)->SetValue(0.005);
    controller->GetTriggerDelayTime(0)->SetValue(10e-6);
    SetCurrents({6.0, 6.0});
    controller->CheckParams();

    // The exact sum is left open. The test only requires an equal split, an actual cut from 12 A,
    // and a sum within the circuit's pulse maximum at its longest off time; 1e-12 allows for
    // rounding.
    const double sum = Current(0) + Current(1);
    EXPECT_DOUBLE_EQ(Current(0), Current(1));
    EXPECT_LT(sum, 12.0);
    EXPECT_LE(sum, Circuit(0)->CalcMaxPulseCurrent(0.005, Circuit(0)->GetOffTimeRange()->GetMax()) + 1e-12);
    const double minOffTime = Circuit(0)->CalcMinOffTime(sum, 0.005);
    // Guarantees that the minimum off time exceeds the default 200 µs plus the 10 µs delay, so
    // this case really lengthens the off time.
    EXPECT_GT(minOffTime, 200e-6 + 10e-6);
    // The expected off time is the minimum off time less the 10 µs delay, so the delay counts
    // toward the pause between pulses.
    EXPECT_NEAR(controller->GetTriggerOffTime(0)->GetValue(), minOffTime - 10e-6, 1e-9);
}

// A circuit that reaches past the last channel still limits the channels
// that exist: circuits [0, 1], [2] and [3, 4] on four channels leave channel
// 3 alone in its circuit, which then holds it to the circuit's own limit.
TEST_F(CheckParamsTest, CircuitsPastTheLastChannelLimitTheChannelsThatExist)
{
    CDIDLightheadFormat format = SampleLighthead();
    // A circuit starting at channel 3 that joins two channels; the assertion below confirms it
    // joins 3 and 4.
    format.circuits.push_back(lucor::test::Circuit(3, 2));
    Attach(format);
    ILuLightheadCircuit* straddling = Circuit(2);
    ASSERT_EQ(straddling->GetJoinedChannels(), (std::vector<int>{3, 4}));

    // Continuous: the DC range limits the one channel's current.
    controller->SetRunningMode(RUNNING_MODE_CONTINUOUS);
    SetCurrents({0.2, 0.6, 0.3, 2.0});
    controller->CheckParams();
    // The straddling circuit's sum is channel 3's current alone, clamped by its DC range.
    EXPECT_DOUBLE_EQ(Current(3), straddling->GetDCCurrentRange()->LimitRange(2.0));
    EXPECT_LT(Current(3), 2.0);
    EXPECT_DOUBLE_EQ(Current(0), 0.4) << "the other circuits as before";

    // Pulsed: the channel's own trigger input gives the times, on-time and
    // pulse ranges, the pulse formula and the minimum off time, all for a
    // sum of one channel.
    controller->SetRunningMode(RUNNING_MODE_EXTERNAL_TRIGGER);
    controller->SetTriggerIndex(3, 1);
    controller->GetTriggerOnTime(1)->SetValue(0.002);
    controller->GetTriggerDelayTime(1)->SetValue(10e-6);
    SetCurrents({0.2, 0.6, 0.3, 10.0});
    IRangeValue* offTime = controller->GetTriggerOffTime(1);
    // Recomputes the expected outcome the way the check should reach it. The on-time is clamped to
    // the circuit's range, and the sum is clamped by the pulse range. The sum is then cut to the
    // pulse maximum at the longer off time that both the trigger's off-time range and the
    // circuit's range still permit.
    const double onTime = straddling->GetOnTimeRange()->LimitRange(0.002);
    double sum = straddling->GetPulseCurrentRange()->LimitRange(10.0);
    sum = std::min(sum, straddling->CalcMaxPulseCurrent(
                            onTime, std::min(offTime->GetMax(), straddling->GetOffTimeRange()->GetMax())));
    const double minOffTime = straddling->CalcMinOffTime(sum, onTime);
    ASSERT_GT(minOffTime, offTime->GetValue() + 10e-6) << "the case lengthens the off time";
    controller->CheckParams();
    // Channel 3 is the first existing channel of its circuit, so it keeps its own trigger 1.
    EXPECT_EQ(controller->GetTriggerIndex(3), 1);
    EXPECT_DOUBLE_EQ(controller->GetTriggerOnTime(1)->GetValue(), onTime);
    EXPECT_DOUBLE_EQ(Current(3), sum);
    EXPECT_LT(Current(3), 10.0);
    EXPECT_NEAR(offTime->GetValue(), minOffTime - 10e-6, 1e-9);
}

// A lighthead from a definition file may name no channel at all, or channels
// this controller lacks; such circuits are skipped.
class CDescribedController : public CLuControllerNWLUX
{
public:
    // Builds a controller without a connection, with two current outputs, one voltage output and
    // two triggers. Its ranges are built from its own limits, and a lighthead is installed
    // straight from a format through the protected InitFirstLighthead made public below.
    CDescribedController() : CLuControllerNWLUX(&IdleApi(), nullptr)
    {
        SetChannelCounts(2, 1, 2);
        SetControllerLimits(5.0, 20.0, 5.0, 48.0);
        ResetRanges();
    }
    using CLuControllerBase::InitFirstLighthead;
};

TEST_F(CheckParamsTest, CircuitsWithoutUsableChannelsAreSkipped)
{
    CDescribedController small;
    CDIDLightheadFormat format;
    // The first circuit joins no channel, and the third joins channels 2 and 3, which this
    // two-channel controller lacks; only the middle circuit is usable.
    format.circuits = {lucor::test::Circuit(0, 0), lucor::test::Circuit(0, 2), lucor::test::Circuit(2, 2)};
    ASSERT_TRUE(small.InitFirstLighthead(format));
    ASSERT_TRUE(small.GetLighthead(0)->GetCircuit(0)->GetJoinedChannels().empty());
    ASSERT_EQ(small.GetLighthead(0)->GetCircuit(2)->GetJoinedChannels(), (std::vector<int>{2, 3}));

    // In both a continuous and a pulsed mode, the unusable circuits are skipped without error
    // while the usable one still shares 0.8 A as 0.4 A per channel.
    for (int mode : {RUNNING_MODE_CONTINUOUS, RUNNING_MODE_EXTERNAL_TRIGGER}) {
        small.SetRunningMode(mode);
        small.GetCurrentOutputParams(0)->SetValue(0.2);
        small.GetCurrentOutputParams(1)->SetValue(0.6);
        small.CheckParams();
        EXPECT_DOUBLE_EQ(small.GetCurrentOutputParams(0)->GetValue(), 0.4) << "the usable circuit is still checked";
        EXPECT_DOUBLE_EQ(small.GetCurrentOutputParams(1)->GetValue(), 0.4);
    }
}

} // namespace
