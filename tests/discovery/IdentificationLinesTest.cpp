// The identification lines alone: what each tag gives, the lines that are
// ignored, which datagrams are replies, and which models texts search.
#include "api/IdentificationLines.h"

#include <gtest/gtest.h>

using namespace lucor;

namespace {

// Feeds the lines in order into one default-constructed record, so a later line of the same tag
// overwrites an earlier one.
IdentificationRecord Take(std::initializer_list<const char*> lines)
{
    IdentificationRecord record;
    for (const char* line : lines)
        TakeIdentificationLine(QString::fromLatin1(line), record);
    return record;
}

} // namespace

TEST(IdentificationLines, EachTagFillsItsFields)
{
    // Traced values: "VI" with "D" sets dhcp, and its address and mask are read as hex; the first
    // two "VL" numbers come out divided by 1000 (5000 gives 5.0, 20000.5 gives 20.0005) while the
    // last two are kept as written; "VG#1A" is hex, giving the decimal text "26"; the name loses
    // its outer spaces and tab.
    const IdentificationRecord r =
        Take({"VV#Norvake#NWLUX#2.1#1.3.2", "VI#0011223344AA#D#C0A8010A#FFFFFF00", "VN#  Line 2 \t", "VA#Auto",
              "VT#VANT-NWLU4#4#1#2", "VL#5000#20000.5#5#48", "VG#1A"});
    EXPECT_TRUE(r.hasVendorLine);
    EXPECT_EQ(r.vendor, "Norvake");
    EXPECT_EQ(r.family, "NWLUX");
    EXPECT_EQ(r.hardwareVersion, "2.1");
    EXPECT_EQ(r.firmwareVersion, "1.3.2");
    EXPECT_TRUE(r.hasAddressLine);
    EXPECT_EQ(r.mac, "0011223344AA");
    EXPECT_EQ(r.macValue, 0x0011223344AAull);
    EXPECT_TRUE(r.dhcp);
    EXPECT_EQ(r.address, 0xC0A8010Au);
    EXPECT_EQ(r.mask, 0xFFFFFF00u);
    EXPECT_EQ(r.name, "Line 2");
    EXPECT_EQ(r.idCheckMode, "Auto");
    EXPECT_EQ(r.model, "VANT-NWLU4");
    EXPECT_EQ(r.currentOutputs, 4);
    EXPECT_EQ(r.voltageOutputs, 1);
    EXPECT_EQ(r.triggerInputs, 2);
    EXPECT_DOUBLE_EQ(r.maxContinuousCurrent, 5.0);
    EXPECT_DOUBLE_EQ(r.maxPulseCurrent, 20.0005);
    EXPECT_DOUBLE_EQ(r.minOutputVoltage, 5.0);
    EXPECT_DOUBLE_EQ(r.maxOutputVoltage, 48.0);
    EXPECT_TRUE(r.hasGroup);
    EXPECT_EQ(r.group, "26");
}

TEST(IdentificationLines, ShortLinesAndOtherTagsAreIgnored)
{
    struct Case
    {
        const char* line;
        IdentificationTag tag;
    };
    // Each tag needs its full field count: "VV" with three values, or "VI", "VT" and "VL" with one
    // value short, read as OTHER. Tags are case-sensitive, and "VN" or "VG" without '#' are OTHER.
    // "VN#" and "VA#" still count with empty values.
    const Case cases[] = {
        {"VV#Norvake#NWLUX#2.0", IdentificationTag::OTHER},
        {"VI#0011223344AA#D#C0A8010A", IdentificationTag::OTHER},
        {"VT#VANT-NWLU4#4#1", IdentificationTag::OTHER},
        {"VL#5000#20000#5", IdentificationTag::OTHER},
        {"VN", IdentificationTag::OTHER},
        {"VG", IdentificationTag::OTHER},
        {"vv#Norvake#NWLUX#2.0#1.3", IdentificationTag::OTHER},
        {"", IdentificationTag::OTHER},
        {"V", IdentificationTag::OTHER},
        {"V!", IdentificationTag::END},
        {"VN#", IdentificationTag::NAME},
        {"VA#", IdentificationTag::ID_CHECK_MODE},
    };
    for (const Case& c : cases) {
        IdentificationRecord record;
        EXPECT_EQ(TakeIdentificationLine(QString::fromLatin1(c.line), record), c.tag) << c.line;
        // No ignored or value-only line may set any of the three has-flags.
        EXPECT_FALSE(record.hasVendorLine || record.hasAddressLine || record.hasGroup) << c.line;
    }
}

TEST(IdentificationLines, NumbersThatDoNotParseGiveZero)
{
    // Each field fails on its own and does not spoil the line's other fields.
    const IdentificationRecord r =
        Take({"VI#xyz#F#nothex#FFFFFFFFF", "VT#M#four#-1#99999999999", "VL#a#b#c#d", "VG#zz"});
    EXPECT_EQ(r.macValue, 0u);
    EXPECT_FALSE(r.dhcp);
    EXPECT_EQ(r.address, 0u);
    // Nine hex digits exceed 32 bits, so the mask falls to zero, not to a truncated value.
    EXPECT_EQ(r.mask, 0u); // nine digits do not fit
    EXPECT_EQ(r.currentOutputs, 0);
    // A negative count is kept as written, while a count beyond int range is clamped to the
    // largest int rather than zeroed.
    EXPECT_EQ(r.voltageOutputs, -1);
    EXPECT_EQ(r.triggerInputs, 2147483647);
    EXPECT_DOUBLE_EQ(r.maxContinuousCurrent, 0.0);
    EXPECT_EQ(r.group, "0");
}

// "ff" giving "255" shows the group's hex is read without regard to case.
TEST(IdentificationLines, ALaterLineReplacesTheEarlier)
{
    const IdentificationRecord r = Take({"VN#First", "VG#01", "VN#Second", "VG#ff"});
    EXPECT_EQ(r.name, "Second");
    EXPECT_EQ(r.group, "255");
}

TEST(IdentificationReply, OnlyFourLinesWithTheMarkFirstAreAReply)
{
    struct Case
    {
        QByteArray datagram;
        bool reply;
    };
    // Accepted only with exactly four lines split by '\r', the "VV" line first and the vendor
    // "Norvake". Fewer lines, "VI" first, another vendor or an embedded NUL each reject the
    // datagram.
    const Case cases[] = {
        {"VV#Norvake#NWLUX#2.0#1.3\rVI#0011223344AA#F#0A000002#FFFFFF00\rVN#A\rVT#VANT-NWLU4#4#1#4", true},
        {"VV#Norvake#NWLUX#2.0#1.3\rVI#0011223344AA#F#0A000002#FFFFFF00\rVN#A", false},
        {"VI#0011223344AA#F#0A000002#FFFFFF00\rVV#Norvake#NWLUX#2.0#1.3\rVN#A\rVT#M#1#1#1", false},
        {"VV#Vantrel#NWLUX#2.0#1.3\rVI#0011223344AA#F#0A000002#FFFFFF00\rVN#A\rVT#M#1#1#1", false},
        {QByteArray("VV#Norvake#NWLUX#2.0#1.3\rVI#0011223344AA") + '\0' + "\rVN#A\rVT#M#1#1#1", false},
        {"", false},
        {"Norvake#D", false},
    };
    for (const Case& c : cases) {
        IdentificationRecord record;
        EXPECT_EQ(ReadIdentificationReply(c.datagram, record), c.reply) << c.datagram.toStdString();
        // A rejected datagram must also leave hasVendorLine unset.
        EXPECT_EQ(record.hasVendorLine, c.reply);
    }
}

TEST(IdentificationReply, AReplyWithoutLinesLeavesTheirValuesEmpty)
{
    IdentificationRecord r;
    // The last two lines only have to exist; they need not carry known tags.
    ASSERT_TRUE(ReadIdentificationReply("VV#Norvake#NWLUX#2.0#1.3\rVI#0011223344AA#F#0A000002#FFFFFF00\rX\rY", r));
    EXPECT_EQ(r.model, "");
    EXPECT_FALSE(r.hasGroup);
    EXPECT_DOUBLE_EQ(r.maxPulseCurrent, 0.0);
}

TEST(IdentificationReply, TheMacIsTheOneTheRecordTakes)
{
    // Cases: a single "VI", a later full "VI", a later short "VI", a malformed "VIX" tag and no
    // "VI" at all. The mac taken from the bare lines must match the record in each.
    const char* replies[] = {
        "VV#Norvake#NWLUX#2.0#1.3\rVI#0011223344AA#F#0A000002#FFFFFF00\rVN#A\rVT#M#1#1#1",
        "VV#Norvake#NWLUX#2.0#1.3\rVI#0011223344AA#F#0A000002#FFFFFF00\rVI#0011223344BB#F#0A000003#FF\rVN#A",
        "VV#Norvake#NWLUX#2.0#1.3\rVI#0011223344AA#F#0A000002#FFFFFF00\rVI#0011223344BB#F\rVN#A",
        "VV#Norvake#NWLUX#2.0#1.3\rVIX#0011223344AA#F#0A000002#FF\rVN#A\rVT#M#1#1#1",
        "VV#Norvake#NWLUX#2.0#1.3\rVN#A\rVT#M#1#1#1\rVG#1",
    };
    for (const char* reply : replies) {
        IdentificationRecord record;
        ASSERT_TRUE(ReadIdentificationReply(reply, record)) << reply;
        EXPECT_EQ(IdentificationReplyMac(IdentificationReplyLines(reply)), record.mac) << reply;
    }
}

TEST(IdentificationModels, WhichTextsSearchTheNetworkFamily)
{
    struct Case
    {
        const char* models;
        bool search;
    };
    // Entries split on commas, and all whitespace is dropped, even inside "NW LUX". Empty entries
    // are skipped. The match is exact and case-sensitive. "*" selects only when it is the whole
    // text, so "*,LU1" does not.
    const Case cases[] = {
        {"NWLUX", true},   {" NWLUX", true}, {"LU1,\nNWLUX", true}, {"\tNW LUX\r\n", true},
        {"*", true},       {" * ", true},    {"PWLUX", false},      {"nwlux", false},
        {"NWLUX2", false}, {"", false},      {"*,LU1", false},      {"LU1,,NWLUX,", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelsSelectNetworkFamily(QString::fromLatin1(c.models)), c.search) << '"' << c.models << '"';
}
