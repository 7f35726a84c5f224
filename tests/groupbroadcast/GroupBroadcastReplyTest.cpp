// The rows that list the controllers' answers to a group datagram.
#include "api/CLucorAPI.h"
#include "api/GroupBroadcastReply.h"

#include <gtest/gtest.h>

using namespace lucor;

namespace {

// Every line ends in "\r". The VI address field shows up in the row as 192.168.1.100.
const QByteArray IDENTITY = "VV#Norvake#NWLUX#2.0#1.3\r"
                            "VI#02A0B1C20000#F#C0A80164#FFFFFF00\r"
                            "VN#Line 1\r"
                            "VA#Auto\r"
                            "VT#VANT-NWLU4#4#1#4\r"
                            "VL#5000#20000#5#48\r";

// The row is the MAC, 3 spaces, the address padded to 16 characters, 3 spaces, the model padded to
// 11, 3 spaces and the name.
const std::string LISTED_ROW = "02A0B1C20000   192.168.1.100      VANT-NWLU4    Line 1";
// No MAC, the address 0 in its 16 columns, no model in its 11, no name.
const std::string EMPTY_ROW = "   0.0.0.0" + std::string(9 + 3 + 11 + 3, ' ');

// The length comes from the array, not from a NUL, so text with an embedded NUL keeps all its
// bytes.
template <size_t N> QByteArray Bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

class GroupBroadcastReplyTest : public ::testing::Test
{
protected:
    // 72 is the body size that the count in a VG line is measured against.
    std::string Row(const QByteArray& datagram) { return FormatGroupBroadcastReply(api, datagram, 72); }

    CLucorAPI api;
};

} // namespace

TEST_F(GroupBroadcastReplyTest, AControllerThatTookTheWholeBodyIsNotListed)
{
    // The tests pair the count 48 with a body of 72 and 40 with 64, which fits a hexadecimal
    // count. A count equal to the body size drops the row.
    EXPECT_EQ(Row(IDENTITY + "VG#01#48"), "");
    EXPECT_EQ(FormatGroupBroadcastReply(api, IDENTITY + "VG#01#40", 64), "");
}

TEST_F(GroupBroadcastReplyTest, EveryOtherAnswerIsListedInPaddedColumns)
{
    // A smaller, missing or unparsable count still lists the controller.
    const std::pair<QByteArray, const char*> cases[] = {
        {IDENTITY + "VG#01#40", "fewer bytes taken"},
        {IDENTITY + "VG#01#4", "fewer bytes taken"},
        {IDENTITY + "VG#01", "a plain identification"},
        {IDENTITY + "VG#01#xx", "a count that does not parse"},
        {IDENTITY, "no VG line"},
    };
    for (const auto& [datagram, why] : cases)
        EXPECT_EQ(Row(datagram), LISTED_ROW) << why;
}

TEST_F(GroupBroadcastReplyTest, AnswersThatAreNoIdentificationGiveAnEmptyRow)
{
    // Each case lacks a well-formed identification starting with VV and the expected vendor. Each
    // still gives a row with the address 0, not an empty string.
    const std::pair<QByteArray, const char*> cases[] = {
        {"Norvake!", "another answer"},
        {"VV#Norvake\rVI#02A0B1C20000#F#C0A80164#FFFFFF00\rVG#01#48", "three lines"},
        {"VI#02A0B1C20000#F#C0A80164#FFFFFF00\rVV#Norvake\rVN#x\rVG#01#48", "VV not first"},
        {"VV#Vantrel#NWLUX#2.0#1.3\rVI#0#F#0#0\rVN#x\rVG#01#48", "another vendor"},
        {Bytes("VV\0#Norvake#NWLUX#2.0#1.3\rVI#1#F#1#1\rVN#x\rVG#01#48"), "the text ends at a NUL"},
    };
    for (const auto& [datagram, why] : cases)
        EXPECT_EQ(Row(datagram), EMPTY_ROW) << why;
}

TEST_F(GroupBroadcastReplyTest, ShortLinesLeaveTheirValuesEmptyAndLongTextsAreNotCut)
{
    const QByteArray shortIdentity = "VV#Norvake\rVI#02A0B1C20000\rVN#Line 2\rVT#VANT-NWLU4-EXTENDED\rVG#01";
    // The 19-character model overflows its 11 columns unpadded, followed only by the 3-space gap.
    EXPECT_EQ(Row(shortIdentity), "   0.0.0.0" + std::string(9 + 3, ' ') + "VANT-NWLU4-EXTENDED   Line 2");
    // An extra field after the count does not stop a full-body count from dropping the row.
    EXPECT_EQ(Row("VV#Norvake\rVI#1#F#FFFFFFFF#0\rVN\rVT\rVG#01#48#x"), "");
    EXPECT_EQ(Row("VV#Norvake\rVI#1#F#FFFFFFFF#0\rVN\rVT\rVG\r"),
              "1   255.255.255.255" + std::string(1 + 3 + 11 + 3, ' '));
}
