/*
 * Checks the lighthead classes that hold identity texts and a list of circuits: an empty
 * CLuLightheadBase, a CDIDLighthead filled from a CDIDLightheadFormat, and a CAIDLighthead built
 * from a few id bytes. Description lays circuits out back to back, so the channel lists read back
 * from the lighthead show how each record was taken over. Repeated Init calls check that a new
 * description, or a failed one, replaces the earlier circuits rather than adding to them.
 */
#include "ModelSamples.h"
#include "model/CAIDLighthead.h"
#include "model/CDIDLighthead.h"
#include "model/CDIDLightheadFormat.h"

#include <gtest/gtest.h>

using namespace lucor;
using lucor::test::SampleCircuit;

namespace {

// first_channel accumulates the joined counts, so {1, 2, 1} puts the circuits at channels 0, 1 and
// 3.
CDIDLightheadFormat Description(std::initializer_list<int> joinedCounts)
{
    CDIDLightheadFormat format;
    format.id = "2300000000000001";
    format.vendor = "Vendor";
    format.model = "Model";
    format.serial_number = "0815";
    int first = 0;
    for (int joined : joinedCounts) {
        CLightheadLEDData record = SampleCircuit();
        record.first_channel = first;
        record.joined_channel_count = joined;
        first += joined;
        format.circuits.push_back(record);
    }
    return format;
}

std::vector<int> Channels(ILuLighthead& lighthead, int index)
{
    return lighthead.GetCircuit(index)->GetJoinedChannels();
}

} // namespace

TEST(Lighthead, NewIsEmpty)
{
    // A fresh base lighthead has empty texts, signature index 0, no temperature support and no
    // circuits. GetCircuit answers nullptr for out-of-range indexes, -1 included, and the const
    // overload does the same.
    CLuLightheadBase lighthead;
    EXPECT_EQ(lighthead.GetVendor(), "");
    EXPECT_EQ(lighthead.GetModel(), "");
    EXPECT_EQ(lighthead.GetSerialNumber(), "");
    EXPECT_EQ(lighthead.GetSignatureIdString(), "");
    EXPECT_EQ(lighthead.GetSignatureIndex(), 0);
    EXPECT_FALSE(lighthead.IsTemperatureSupported());
    EXPECT_EQ(lighthead.GetTemperature(), 0.0);
    EXPECT_EQ(lighthead.GetCircuitCount(), 0);
    EXPECT_EQ(lighthead.GetCircuit(0), nullptr);
    EXPECT_EQ(lighthead.GetCircuit(-1), nullptr);
    EXPECT_EQ(static_cast<const ILuLighthead&>(lighthead).GetCircuit(0), nullptr);
}

TEST(Lighthead, AppendCircuitOwnsAndIgnoresNothing)
{
    CLuLightheadBase lighthead;
    // A null circuit is ignored and not counted. The circuit allocated with new is handed to the
    // lighthead and not freed by the test. Index 0 becomes valid, index 1 stays out of range, and
    // Clear empties the list.
    lighthead.AppendCircuit(nullptr);
    EXPECT_EQ(lighthead.GetCircuitCount(), 0);
    lighthead.AppendCircuit(new CLightheadLEDCircuit(SampleCircuit()));
    EXPECT_EQ(lighthead.GetCircuitCount(), 1);
    EXPECT_TRUE(lighthead.IsCircuitIndexValid(0));
    EXPECT_FALSE(lighthead.IsCircuitIndexValid(1));
    EXPECT_NE(lighthead.GetCircuit(0), nullptr);
    EXPECT_EQ(lighthead.GetCircuit(1), nullptr);
    lighthead.Clear();
    EXPECT_EQ(lighthead.GetCircuitCount(), 0);
}

TEST(DIDLighthead, InitTakesIdentityAndCircuits)
{
    CDIDLighthead lighthead;
    // Init copies the signature index and the format's id, vendor, model and serial number, and
    // builds one circuit per record. The channel lists follow the first channels 0, 1 and 3 laid
    // out by Description. Each circuit derives its ranges from its record, giving 0.03 × 2 = 0.06
    // for DC.
    EXPECT_TRUE(lighthead.Init(2, Description({1, 2, 1})));
    EXPECT_EQ(lighthead.GetSignatureIndex(), 2);
    EXPECT_EQ(lighthead.GetSignatureIdString(), "2300000000000001");
    EXPECT_EQ(lighthead.GetVendor(), "Vendor");
    EXPECT_EQ(lighthead.GetModel(), "Model");
    EXPECT_EQ(lighthead.GetSerialNumber(), "0815");
    ASSERT_EQ(lighthead.GetCircuitCount(), 3);
    EXPECT_EQ(Channels(lighthead, 0), std::vector<int>({0}));
    EXPECT_EQ(Channels(lighthead, 1), std::vector<int>({1, 2}));
    EXPECT_EQ(Channels(lighthead, 2), std::vector<int>({3}));
    EXPECT_NEAR(lighthead.GetCircuit(1)->GetDCCurrentRange()->GetMax(), 0.06, 1e-12);
}

TEST(DIDLighthead, InitReplacesThePreviousCircuits)
{
    CDIDLighthead lighthead;
    lighthead.Init(0, Description({1, 2, 1}));
    CDIDLightheadFormat second = Description({4});
    second.vendor = "Other";
    // A second Init swaps the three circuits for a single one with 4 joined channels, and replaces
    // the vendor too.
    lighthead.Init(0, second);
    EXPECT_EQ(lighthead.GetVendor(), "Other");
    ASSERT_EQ(lighthead.GetCircuitCount(), 1);
    EXPECT_EQ(Channels(lighthead, 0), std::vector<int>({0, 1, 2, 3}));
}

TEST(AIDLighthead, CircuitsFollowTheTwoIdBytes)
{
    struct Case
    {
        unsigned char b0, b1;
        const char* model;
        bool firstSet[4];
        int serial, parallel;
    };
    // Each case gives two id bytes and what they produce. The model is AID_ followed by each byte
    // in upper-case hex, padded to two places with a space, so 0x05 and 0x0E give AID_ 5_ E. In
    // these cases, circuit k gets the first LED set exactly when bit k of the first byte is set.
    // The serial and parallel counts change with the second byte and are 4 and 2 for 0xF0 and
    // 0x00.
    const Case cases[] = {
        {0x05, 0x0E, "AID_ 5_ E", {true, false, true, false}, 7, 4},
        {0xFF, 0xF0, "AID_FF_F0", {true, true, true, true}, 4, 2},
        {0x05, 0xA1, "AID_ 5_A1", {true, false, true, false}, 4, 3},
        {0x00, 0x00, "AID_ 0_ 0", {false, false, false, false}, 4, 2},
    };
    for (const Case& c : cases) {
        CAIDLighthead lighthead;
        EXPECT_TRUE(lighthead.Init({c.b0, c.b1, 0x99}));
        // The vendor is fixed. A lighthead identified by bytes carries neither a serial number nor
        // a signature id, and the third byte shows up only in GetAnalogId.
        EXPECT_EQ(lighthead.GetVendor(), "Tavrin Lighting");
        EXPECT_EQ(lighthead.GetModel(), c.model);
        EXPECT_EQ(lighthead.GetSerialNumber(), "");
        EXPECT_EQ(lighthead.GetSignatureIdString(), "");
        EXPECT_EQ(lighthead.GetAnalogId(), std::vector<unsigned char>({c.b0, c.b1, 0x99}));
        ASSERT_EQ(lighthead.GetCircuitCount(), 4) << c.model;
        // Every circuit has one channel, its own index. The first LED set is Uf 1.9, Rf 4, DC 0.03
        // and pulse 4; the second is Uf 3.6, Rf 5.5, DC 0.02 and pulse 1. Power, thermal constant
        // and on time are shared by both sets.
        for (int k = 0; k < 4; ++k) {
            auto* circuit = static_cast<CLightheadLEDCircuit*>(lighthead.GetCircuit(k));
            EXPECT_EQ(circuit->GetJoinedChannels(), std::vector<int>({k})) << c.model << " " << k;
            EXPECT_EQ(circuit->serial_count, c.serial) << c.model << " " << k;
            EXPECT_EQ(circuit->parallel_count, c.parallel) << c.model << " " << k;
            EXPECT_EQ(circuit->led_uf, c.firstSet[k] ? 1.9 : 3.6) << c.model << " " << k;
            EXPECT_EQ(circuit->led_rf, c.firstSet[k] ? 4.0 : 5.5) << c.model << " " << k;
            EXPECT_EQ(circuit->led_max_dc_current, c.firstSet[k] ? 0.03 : 0.02) << c.model << " " << k;
            EXPECT_EQ(circuit->led_max_pulse_current, c.firstSet[k] ? 4.0 : 1.0) << c.model << " " << k;
            EXPECT_EQ(circuit->led_max_dc_power, 0.0786);
            EXPECT_EQ(circuit->led_rc_thermal, 0.0364);
            EXPECT_EQ(circuit->led_max_on_time, 1.0);
        }
    }
}

TEST(AIDLighthead, FewerThanTwoBytesGiveAnEmptyLighthead)
{
    for (const std::vector<unsigned char>& bytes : {std::vector<unsigned char>{}, std::vector<unsigned char>{0x05}}) {
        CAIDLighthead lighthead;
        // A valid Init comes first, so the test shows that a failing one clears the identity and
        // circuits left from before. The analog id still keeps the short input, even an empty one.
        lighthead.Init({0x05, 0x0E});
        EXPECT_FALSE(lighthead.Init(bytes));
        EXPECT_EQ(lighthead.GetVendor(), "");
        EXPECT_EQ(lighthead.GetModel(), "");
        EXPECT_EQ(lighthead.GetCircuitCount(), 0);
        EXPECT_EQ(lighthead.GetAnalogId(), bytes);
    }
}
