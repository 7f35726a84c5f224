// The group datagram: its 72-byte body byte by byte, the group text, and the
// lists that are refused.
#include "BroadcastSamples.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lucor;
using namespace lucor::test;

namespace {

// The list with key set to value (replacing its pair, or appended).
GroupBroadcastParams With(GroupBroadcastParams params, const std::string& key, const std::string& value)
{
    // Only the first pair with the key is replaced, and the key is appended when no pair has it.
    // Duplicate pairs are built with emplace_back instead.
    auto it = std::find_if(params.begin(), params.end(), [&](const auto& pair) { return pair.first == key; });
    if (it == params.end())
        params.emplace_back(key, value);
    else
        it->second = value;
    return params;
}

// Every pair with the key is removed.
GroupBroadcastParams Without(GroupBroadcastParams params, const std::string& key)
{
    params.erase(std::remove_if(params.begin(), params.end(), [&](const auto& pair) { return pair.first == key; }),
                 params.end());
    return params;
}

// The required values with one trigger input and one channel.
GroupBroadcastParams MinimalList()
{
    // Several values sit exactly on a lower bound that the refused cases step below: delay 2, on
    // time 1, off time 200 and voltage 5.
    return {{"Model", "VANT-NWLU4"},     {"GroupID", "5"},          {"RunMode", "1"},
            {"TriggerEdge", "1"},        {"OutputVoltage", "5"},    {"OutputVoltageMode", "0"},
            {"TriggerDelayTime#0", "2"}, {"TriggerOnTime#0", "1"},  {"TriggerOffTime#0", "200"},
            {"TriggerMode#0", "1"},      {"ChannelCurrent#0", "0"}, {"ChannelTriggerIndex#0", "0"}};
}

// EXPECT_TRUE records a refusal but still returns the string. A refused list then shows up as
// "untouched" in the caller's comparison.
std::string Build(const GroupBroadcastParams& params)
{
    std::string datagram = "untouched";
    EXPECT_TRUE(BuildGroupBroadcastDatagram(params, datagram));
    return datagram;
}

// Body byte offset as two hexadecimal digits.
std::string BodyHex(const std::string& datagram, size_t offset, size_t size = 1)
{
    // The header "Norvake#G#", two group digits and "#00#" take 16 characters. For example, offset
    // 4 with size 4 gives substr(24, 8).
    return datagram.substr(16 + 2 * offset, 2 * size);
}

} // namespace

TEST(GroupBroadcastDatagram, TheProgramsListGivesTheBodyByteForByte)
{
    const std::string datagram = Build(ProgramList());
    EXPECT_EQ(datagram, ProgramDatagram());
    // 160 characters are the 16 header characters plus 72 body bytes at two digits each.
    EXPECT_EQ(datagram.size(), 160u);
    EXPECT_EQ(GroupBroadcastBodyBytes(datagram), 72);
}

TEST(GroupBroadcastDatagram, InputsAndChannelsTheListDoesNotReachAreZero)
{
    // The minimal list names only input 0 and channel 0. The slots of the other inputs and
    // channels come out as zero bytes rather than causing a refusal.
    const std::string datagram = Build(With(MinimalList(), "TriggerDelayTime#0", "1000000"));
    EXPECT_EQ(datagram, "Norvake#G#05#00#"
                        "00000000"
                        "05000000"
                        "01000000"
                        "40420F00000000000000000000000000"
                        "01000000000000000000000000000000"
                        "C8000000000000000000000000000000"
                        "00000000"
                        "0000000000000000");
}

// One accepted value: the pair set into the minimal list, and the hex text expected at the body
// offset over the given size.
struct Accepted
{
    const char* key;
    const char* value;
    size_t offset;
    size_t size;
    const char* bytes;
};

TEST(GroupBroadcastDatagram, ValuesAreEncodedAsTheControllerReadsThem)
{
    // Multi-byte values are little-endian. For example, 10000 is 0x2710 and appears as "1027", and
    // 24 appears as "18000000".
    const Accepted cases[] = {
        {"TriggerEdge", "1", 2, 1, "00"},
        {"TriggerEdge", "2", 2, 1, "01"},
        {"RunMode", "1", 1, 1, "00"},
        {"RunMode", "2", 1, 1, "01"},
        {"RunMode", "4", 1, 1, "02"},
        {"RunMode", "8", 1, 1, "03"},
        {"RunMode", "16", 1, 1, "04"},
        {"RunMode", "64", 1, 1, "05"},
        {"RunMode", "3", 1, 1, "00"}, // a mode without a code of its own
        {"OutputVoltage", "24", 4, 4, "18000000"},
        {"OutputVoltage", "200", 4, 4, "C8000000"},
        {"ChannelTriggerIndex#0", "-1", 60, 1, "FF"},
        {"ChannelCurrent#0", "10000", 64, 2, "1027"},
        {"TriggerOffTime#0", "1000000", 44, 4, "40420F00"},
        // Read as the C library reads decimals.
        {"OutputVoltage", " +24", 4, 4, "18000000"},
        {"OutputVoltage", "24V", 4, 4, "18000000"},
        {"TriggerMode#0", "on", 8, 1, "00"},
        {"ChannelCurrent#0", "", 64, 2, "0000"},
        // Only the one character after '#' is the index; a non-digit is 0.
        {"TriggerMode#0x", "0", 8, 1, "00"},
        {"TriggerMode#x", "0", 8, 1, "00"},
    };
    // Each case starts again from MinimalList, so no case sees another's value.
    for (const Accepted& c : cases) {
        const std::string datagram = Build(With(MinimalList(), c.key, c.value));
        EXPECT_EQ(BodyHex(datagram, c.offset, c.size), c.bytes) << c.key << " = \"" << c.value << '"';
    }
}

TEST(GroupBroadcastDatagram, ATwoDigitIndexUsesItsFirstDigit)
{
    GroupBroadcastParams params = MinimalList();
    // All four values of input 1 are set, because a partly named input is refused.
    for (const char* name : {"TriggerDelayTime#1", "TriggerOnTime#1", "TriggerOffTime#1", "TriggerMode#1"})
        params = With(params, name, "300");
    // 300 is out of range for a trigger mode, so mode 1 replaces it. "#12" reaches input 1 through
    // its first digit.
    params = With(With(params, "TriggerMode#1", "1"), "TriggerOnTime#12", "7");
    const std::string datagram = Build(params);
    // Input 1's on time sits 4 bytes after input 0's at offset 28.
    EXPECT_EQ(BodyHex(datagram, 28 + 4, 4), "07000000");
    // Byte 9 is input 1's trigger mode, the second byte after offset 8.
    EXPECT_EQ(BodyHex(datagram, 9), "01");
}

// Pairs are taken in list order, so the appended OutputVoltage wins. Colour has no effect, and the
// build still succeeds.
TEST(GroupBroadcastDatagram, ALaterPairReplacesAnEarlierOneAndUnknownNamesAreIgnored)
{
    GroupBroadcastParams params = MinimalList();
    params.emplace_back("OutputVoltage", "48");
    params.emplace_back("Colour", "blue");
    params.emplace_back("RunMode#7", "4"); // an index means nothing to a single value
    const std::string datagram = Build(params);
    EXPECT_EQ(BodyHex(datagram, 4, 4), "30000000");
    // "02" is the code for mode 4. This shows that "RunMode#7" set the run mode with its index
    // dropped, replacing the minimal list's mode 1.
    EXPECT_EQ(BodyHex(datagram, 1), "02");
}

TEST(GroupBroadcastDatagram, TheGroupTravelsAsItsFirstTwoHexadecimalDigits)
{
    // The group is written in hexadecimal and only its first two digits travel, padded to two. For
    // example, 300 is 0x12C and becomes "12", 5 becomes "05", and "abc" reads as 0.
    const std::pair<const char*, const char*> cases[] = {
        {"26", "1A"},  {"5", "05"},          {"0", "00"},
        {"255", "FF"}, {"300", "12"},        {"  7", "07"},
        {"abc", "00"}, {"4294967295", "FF"}, {"18446744073709551615", "FF"},
    };
    for (const auto& [group, text] : cases)
        EXPECT_EQ(Build(With(MinimalList(), "GroupID", group)).substr(0, 16), std::string("Norvake#G#") + text + "#00#")
            << group;
}

// A single type covers both kinds of refusal: a bad value, or a required pair that is missing.
struct Refused
{
    const char* key;
    const char* value; // nullptr: the pair is removed
    const char* why;
};

TEST(GroupBroadcastDatagram, ListsThatCannotBeSentAreRefused)
{
    // Values beyond what the reader holds are refused rather than wrapped. For example, 4294967298
    // is 2^32 + 2.
    const Refused cases[] = {
        {"TriggerEdge", "3", "edge out of range"},
        {"TriggerEdge", "0", "edge out of range"},
        {"TriggerEdge", "", "empty edge"},
        {"TriggerEdge", nullptr, "no edge"},
        {"RunMode", "0", "mode 0"},
        {"RunMode", "65", "mode out of range"},
        {"RunMode", "", "empty mode"},
        {"RunMode", nullptr, "no mode"},
        {"OutputVoltage", "4", "voltage below 5"},
        {"OutputVoltage", "201", "voltage above 200"},
        {"OutputVoltage", "", "empty voltage reads as 0"},
        {"OutputVoltage", nullptr, "no voltage"},
        {"OutputVoltageMode", "2", "voltage mode out of range"},
        {"OutputVoltageMode", "", "empty voltage mode"},
        {"OutputVoltageMode", nullptr, "no voltage mode"},
        {"TriggerDelayTime#0", "1", "delay below 2"},
        {"TriggerDelayTime#0", "1000001", "delay above 1 s"},
        {"TriggerOnTime#0", "0", "on time below 1"},
        {"TriggerOffTime#0", "199", "off time below 200"},
        {"TriggerOffTime#0", nullptr, "input 0 without its off time"},
        {"TriggerMode#0", "2", "trigger mode out of range"},
        {"TriggerMode#0", "", "empty trigger mode"},
        {"ChannelCurrent#0", "10001", "current above 10 A"},
        {"ChannelCurrent#0", "-1", "negative current"},
        {"ChannelTriggerIndex#0", "-2", "trigger index below -1"},
        {"ChannelTriggerIndex#0", "4", "trigger index above 3"},
        {"ChannelTriggerIndex#0", "", "empty trigger index"},
        {"ChannelTriggerIndex#0", nullptr, "channel 0 without its trigger index"},
        {"TriggerOnTime#1", "5", "input 1 named without its other values"},
        {"ChannelCurrent#3", "5", "channels 1 to 3 without values"},
        {"TriggerOnTime#4", "5", "input index beyond the body"},
        {"ChannelCurrent#9", "5", "channel index beyond the body"},
        {"TriggerOnTime#", "5", "'#' without an index"},
        {"TriggerOnTime", "5", "an indexed name without an index"},
        {"GroupID", "", "empty group"},
        {"GroupID", nullptr, "no group"},
        {"GroupID", "18446744073709551616", "group too large to read"},
        {"GroupID", "-5", "negative group"},
        {"TriggerDelayTime#0", "4294967298", "delay too large to read (it would wrap to 2)"},
        {"OutputVoltage", "-4294967272", "voltage too large to read (it would wrap to 24)"},
        {"ChannelCurrent#0", "99999999999999999999999", "current too large to read"},
    };
    for (const Refused& c : cases) {
        const GroupBroadcastParams params =
            c.value ? With(MinimalList(), c.key, c.value) : Without(MinimalList(), c.key);
        // The preset text must survive every refusal, so a refused build leaves no partial
        // datagram in the output.
        std::string datagram = "untouched";
        EXPECT_FALSE(BuildGroupBroadcastDatagram(params, datagram)) << c.why;
        EXPECT_EQ(datagram, "untouched") << c.why;
    }
}
