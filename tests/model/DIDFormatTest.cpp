/*
 * Tests CDIDLightheadFormat, which writes a lighthead description into a CEepromSignature and
 * decodes it again. The layout is a header page with the mark and circuit count, text pages such
 * as the vendor page, and one page per circuit starting at page 4. Helpers build a reference
 * circuit with its exact expected page, a one-circuit format, header pages and raw full 16-page
 * signatures. With these, the tests check the written bytes, round trips, how texts are cut and
 * how values saturate or are clamped. They also cover how counts are limited by the family's pages
 * and what a failed or mark-less read leaves behind.
 */
#include "ModelSamples.h"
#include "model/CDIDLightheadFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lucor;
using lucor::test::Bytes;

namespace {

// The worked record and its page: the sample circuit on one channel.
CLightheadLEDData RedCircuit()
{
    // The counts, currents, power, thermal and voltage fields come from the shared sample; only
    // the fields below are set here, and ReadsBackWhatItWrote relies on both parts.
    CLightheadLEDData record = test::SampleCircuit();
    record.first_channel = 0;
    record.joined_channel_count = 1;
    record.led_max_on_time = 0.5;
    record.led_type_id = 7;
    record.led_wavelength = 63;
    record.user_data = 0x1234;
    record.description = "RED";
    return record;
}

// Exact page WritesTheLayoutIntoABlankSignature expects for RedCircuit as the only circuit; any
// change to RedCircuit or to the shared sample changes these bytes.
const QByteArray RED_PAGE =
    Bytes({0x01, 0x04, 0x02, 0x00, 0x1E, 0x0F, 0xA0, 0x00, 0x4F, 0x0E, 0x38, 0xC3, 0x50, 0x00, 0x00, 0xBE,
           0x01, 0x90, 0x00, 0x07, 0x3F, 0x12, 0x34, 0x52, 0x45, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD6});

CDIDLightheadFormat OneCircuit()
{
    CDIDLightheadFormat format;
    format.vendor = "Vendor";
    format.model = "Model";
    format.serial_number = "SN-1";
    format.circuits.push_back(RedCircuit());
    return format;
}

QByteArray Header(int count, const char* mark = "LDID")
{
    QByteArray header(EEPROM_PAGE_SIZE, '\0');
    header.replace(0, 4, mark);
    // The count goes into byte 6. The cast keeps only the low byte, so counts like 0x80 and 0xFF
    // arrive as those raw bytes.
    header[6] = static_cast<char>(count);
    return header;
}

// A full family-0x23 signature with the given header and circuit pages.
CEepromSignature RawSignature(const QByteArray& header, const std::vector<QByteArray>& circuitPages)
{
    CEepromSignature signature;
    signature.Init(EEPROM_FAMILY_16_PAGES);
    signature.SetPage(0, header);
    for (size_t k = 0; k < circuitPages.size(); ++k)
        signature.SetPage(LDID_FIRST_CIRCUIT_PAGE + static_cast<int>(k), circuitPages[k]);
    // The CRC is updated only after every page is set, so it covers the final contents.
    signature.UpdateCRC();
    return signature;
}

QByteArray CircuitPage(std::initializer_list<int> leadingBytes)
{
    // Bytes not listed stay zero; the zero-count test depends on that.
    QByteArray page(EEPROM_PAGE_SIZE, '\0');
    page.replace(0, static_cast<int>(leadingBytes.size()), Bytes(leadingBytes));
    return page;
}

} // namespace

TEST(DIDFormat, WritesTheLayoutIntoABlankSignature)
{
    CDIDLightheadFormat format = OneCircuit();
    CEepromSignature signature;
    EXPECT_TRUE(format.WriteToSignature(signature));
    EXPECT_TRUE(format.valid);
    EXPECT_EQ(signature.GetFamily(), 0x23);
    EXPECT_EQ(signature.GetPagesCount(), 16);
    ASSERT_TRUE(signature.ArePagesFull());

    QByteArray header = Header(1);
    header[31] = 0x4C;
    EXPECT_EQ(*signature.GetPageQ(0), header);
    QByteArray vendor(EEPROM_PAGE_SIZE, '\0');
    vendor.replace(0, 6, "Vendor");
    // The vendor page ends with the CRC of its first 31 bytes, so the text itself has at most 31
    // bytes.
    vendor[31] = static_cast<char>(CEepromSignature::CalcCRC(vendor.left(31)));
    EXPECT_EQ(*signature.GetPageQ(1), vendor);
    EXPECT_EQ(*signature.GetPageQ(4), RED_PAGE);
    // With one circuit, the pages after the circuit page stay all zero.
    for (int i = 5; i < 16; ++i)
        EXPECT_EQ(*signature.GetPageQ(i), QByteArray(EEPROM_PAGE_SIZE, '\0')) << i;
}

TEST(DIDFormat, ReadsBackWhatItWrote)
{
    CDIDLightheadFormat format = OneCircuit();
    CEepromSignature signature;
    format.WriteToSignature(signature);

    CDIDLightheadFormat read;
    EXPECT_TRUE(read.ReadFromSignature(signature));
    EXPECT_TRUE(read.valid);
    // A blank signature gets family byte 0x23 and zeros for the rest of its ID, which reads as
    // this text.
    EXPECT_EQ(read.id, "2300000000000000");
    EXPECT_EQ(read.vendor, "Vendor");
    EXPECT_EQ(read.model, "Model");
    EXPECT_EQ(read.serial_number, "SN-1");
    ASSERT_EQ(read.circuits.size(), 1u);
    const CLightheadLEDData& r = read.circuits[0];
    EXPECT_EQ(r.first_channel, 0);
    EXPECT_EQ(r.joined_channel_count, 1);
    EXPECT_EQ(r.serial_count, 4);
    EXPECT_EQ(r.parallel_count, 2);
    // EXPECT_DOUBLE_EQ is used because these values pass through stored fixed-point words and come
    // back scaled.
    EXPECT_DOUBLE_EQ(r.led_max_dc_current, 0.03);
    EXPECT_DOUBLE_EQ(r.led_max_pulse_current, 4.0);
    EXPECT_DOUBLE_EQ(r.led_max_dc_power, 0.079);
    EXPECT_DOUBLE_EQ(r.led_rc_thermal, 0.0364);
    EXPECT_DOUBLE_EQ(r.led_max_on_time, 0.5);
    EXPECT_DOUBLE_EQ(r.led_uf, 1.9);
    EXPECT_DOUBLE_EQ(r.led_rf, 4.0);
    EXPECT_EQ(r.led_type_id, 7);
    EXPECT_EQ(r.led_wavelength, 63.0);
    EXPECT_EQ(r.user_data, 0x1234);
    EXPECT_EQ(r.description, "RED");
}

TEST(DIDFormat, IdTextIsUpperCaseHex)
{
    CEepromSignature signature;
    signature.SetId(Bytes({0x23, 0xAB, 0x01, 0xCD, 0xEF, 0x00, 0x10, 0xFF}));
    for (int i = 0; i < 16; ++i)
        signature.SetPage(i, QByteArray(EEPROM_PAGE_SIZE, '\0'));
    // The ID and all 16 pages are set first; the write must leave the chip's own ID unchanged.
    // Each ID byte then reads as two upper-case hex digits, for example 0xAB as "AB".
    OneCircuit().WriteToSignature(signature);
    EXPECT_EQ(signature.GetIdQ(), Bytes({0x23, 0xAB, 0x01, 0xCD, 0xEF, 0x00, 0x10, 0xFF})) << "the chip's own ID stays";
    CDIDLightheadFormat read;
    read.ReadFromSignature(signature);
    EXPECT_EQ(read.id, "23AB01CDEF0010FF");
}

TEST(DIDFormat, TextsAreCutToTheirFields)
{
    CDIDLightheadFormat format = OneCircuit();
    format.vendor = std::string(40, 'v');
    format.model = "Mod\xE9le";
    format.circuits[0].description = "ABCDEFGHIJ";
    CEepromSignature signature;
    format.WriteToSignature(signature);
    // A 40-character vendor fills bytes 0 to 30 and reads back as 31 characters; the description
    // keeps 8 of its 10 characters.
    EXPECT_EQ(signature.GetPageQ(1)->at(30), 'v');

    CDIDLightheadFormat read;
    read.ReadFromSignature(signature);
    EXPECT_EQ(read.vendor, std::string(31, 'v'));
    EXPECT_EQ(read.model, "Mod\xE9le") << "one byte per Latin-1 character";
    EXPECT_EQ(read.circuits[0].description, "ABCDEFGH");
}

TEST(DIDFormat, CircuitsBeyondTheFamilysPagesAreDropped)
{
    struct Case
    {
        int family;
        size_t written;
        int stored;
    };
    // Circuit pages start at page 4, so a 16-page family holds 12 circuits (pages 4 to 15), an
    // 80-page family 76 and a 4-page family none. Header byte 6 records the stored count.
    const Case cases[] = {
        {EEPROM_FAMILY_16_PAGES, 14, 12}, {EEPROM_FAMILY_80_PAGES, 80, 76}, {EEPROM_FAMILY_4_PAGES, 3, 0}};
    for (const Case& c : cases) {
        CDIDLightheadFormat format;
        for (size_t k = 0; k < c.written; ++k) {
            format.circuits.push_back(RedCircuit());
            format.circuits.back().user_data = static_cast<std::uint16_t>(k);
        }
        CEepromSignature signature;
        signature.Init(c.family);
        format.WriteToSignature(signature);
        EXPECT_EQ(signature.GetFamily(), c.family) << "a full signature keeps its family";
        EXPECT_EQ(signature.GetPageQ(0)->at(6), c.stored) << c.family;

        CDIDLightheadFormat read;
        read.ReadFromSignature(signature);
        ASSERT_EQ(read.circuits.size(), static_cast<size_t>(c.stored)) << c.family;
        if (c.stored > 0) {
            // Each circuit's user_data is its index, so the last one read, stored - 1, shows the
            // first circuits are kept and later ones dropped.
            EXPECT_EQ(read.circuits.back().user_data, c.stored - 1) << c.family;
        }
    }
}

TEST(DIDFormat, HeaderCountIsKeptWithinThePages)
{
    struct Case
    {
        int stored;
        size_t read;
    };
    // A header count above what 16 pages hold is cut down: 20 reads as 12. Counts with the top bit
    // set, 0x80 and 0xFF, read as no circuits.
    const Case cases[] = {{20, 12}, {12, 12}, {3, 3}, {0, 0}, {0x80, 0}, {0xFF, 0}};
    for (const Case& c : cases) {
        CDIDLightheadFormat read;
        read.ReadFromSignature(RawSignature(Header(c.stored), {}));
        EXPECT_EQ(read.circuits.size(), c.read) << c.stored;
    }
}

TEST(DIDFormat, ZeroCountsAndResistanceReadAsOne)
{
    CDIDLightheadFormat read;
    // The circuit page is all zero: zero joined, serial and parallel counts read as 1 and a zero
    // rf reads as 1.0, while a zero uf stays 0.
    read.ReadFromSignature(RawSignature(Header(1), {CircuitPage({0, 0, 0})}));
    ASSERT_EQ(read.circuits.size(), 1u);
    EXPECT_EQ(read.circuits[0].joined_channel_count, 1);
    EXPECT_EQ(read.circuits[0].serial_count, 1);
    EXPECT_EQ(read.circuits[0].parallel_count, 1);
    EXPECT_EQ(read.circuits[0].led_rf, 1.0);
    EXPECT_EQ(read.circuits[0].led_uf, 0.0);
}

TEST(DIDFormat, FirstChannelsFollowTheJoinedCounts)
{
    CDIDLightheadFormat read;
    // Joined counts are 2, 0 and 1, and the 0 reads as 1, so the first channels are 0, then 0 + 2
    // = 2, then 2 + 1 = 3.
    read.ReadFromSignature(RawSignature(Header(3), {CircuitPage({2}), CircuitPage({0}), CircuitPage({1})}));
    ASSERT_EQ(read.circuits.size(), 3u);
    EXPECT_EQ(read.circuits[0].first_channel, 0);
    EXPECT_EQ(read.circuits[1].first_channel, 2);
    EXPECT_EQ(read.circuits[2].first_channel, 3);
}

TEST(DIDFormat, SignatureWithoutTheMarkStillDecodes)
{
    CEepromSignature signature;
    OneCircuit().WriteToSignature(signature);
    QByteArray header = *signature.GetPageQ(0);
    // Only the mark changes. The read reports failure and leaves valid false, yet it still decodes
    // the vendor and the circuit.
    header.replace(0, 4, "LDIX");
    signature.SetPage(0, header);

    CDIDLightheadFormat read;
    EXPECT_FALSE(read.ReadFromSignature(signature));
    EXPECT_FALSE(read.valid);
    EXPECT_EQ(read.vendor, "Vendor");
    ASSERT_EQ(read.circuits.size(), 1u);
    EXPECT_EQ(read.circuits[0].description, "RED");
}

TEST(DIDFormat, IncompleteSignatureLeavesTheDescription)
{
    CEepromSignature signature;
    OneCircuit().WriteToSignature(signature);
    CDIDLightheadFormat read;
    ASSERT_TRUE(read.ReadFromSignature(signature));

    CEepromSignature partial;
    partial.CopyFrom(&signature);
    partial.SetId(Bytes({0x23, 1, 1, 1, 1, 1, 1, 1}));
    // Pages 0 to 14 are copied and page 15 is left out. The read is expected to fail and leave the
    // earlier result, its valid flag, id, vendor and circuits, as it was.
    for (int i = 0; i < 15; ++i)
        partial.SetPage(i, *signature.GetPageQ(i));
    EXPECT_FALSE(read.ReadFromSignature(partial));
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.id, "2300000000000000");
    EXPECT_EQ(read.vendor, "Vendor");
    EXPECT_EQ(read.circuits.size(), 1u);
}

TEST(DIDFormat, ValuesSaturateAtTheirFields)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        double CLightheadLEDData::*field;
        double value;
        int offset;
        unsigned stored;
    };
    // The expected words follow a fixed scale per field. Power 0.0785 × 1000 = 78.5 stores as 79,
    // so halves round up. DC current 65.535 × 1000 = 65535 = 0xFFFF, and on time 0.65535 also
    // reaches 0xFFFF. Negative and NaN values store 0; infinite or too-large values store the
    // field's maximum. Wavelength 52.9 stores 52, so it is truncated.
    const Case cases[] = {
        {"dc current above", &CLightheadLEDData::led_max_dc_current, 70.0, 3, 0xFFFF},
        {"dc current largest", &CLightheadLEDData::led_max_dc_current, 65.535, 3, 0xFFFF},
        {"dc current negative", &CLightheadLEDData::led_max_dc_current, -0.5, 3, 0},
        {"dc current NaN", &CLightheadLEDData::led_max_dc_current, nan, 3, 0},
        {"pulse current infinite", &CLightheadLEDData::led_max_pulse_current, inf, 5, 0xFFFF},
        {"power rounded half up", &CLightheadLEDData::led_max_dc_power, 0.0785, 7, 79},
        {"rc thermal above", &CLightheadLEDData::led_rc_thermal, 1.0, 9, 0xFFFF},
        {"on time largest", &CLightheadLEDData::led_max_on_time, 0.65535, 11, 0xFFFF},
        {"uf above", &CLightheadLEDData::led_uf, 700.0, 14, 0xFFFF},
        {"rf negative", &CLightheadLEDData::led_rf, -4.0, 16, 0},
        {"wavelength truncated", &CLightheadLEDData::led_wavelength, 52.9, 20, 52},
        {"wavelength above", &CLightheadLEDData::led_wavelength, 300.0, 20, 0xFF},
        {"wavelength negative", &CLightheadLEDData::led_wavelength, -1.0, 20, 0},
        {"wavelength NaN", &CLightheadLEDData::led_wavelength, nan, 20, 0},
    };
    for (const Case& c : cases) {
        CDIDLightheadFormat format = OneCircuit();
        // The member pointer lets one table drive every double field of the circuit record.
        format.circuits[0].*c.field = c.value;
        CEepromSignature signature;
        format.WriteToSignature(signature);
        const QByteArray& page = *signature.GetPageQ(4);
        // Only the wavelength at offset 20 is one byte; every other field is a two-byte word, high
        // byte first.
        const bool word = c.offset != 20;
        // Reading through unsigned char keeps bytes above 0x7F from turning negative before they
        // are combined.
        unsigned stored = static_cast<unsigned char>(page.at(c.offset));
        if (word)
            stored = stored << 8 | static_cast<unsigned char>(page.at(c.offset + 1));
        EXPECT_EQ(stored, c.stored) << c.what;
    }
}

TEST(DIDFormat, CountsSaturateAtOneByte)
{
    struct Case
    {
        int value;
        int stored;
    };
    // The three counts share one value, and each of the first three page bytes must clamp it to
    // 0..255: 300 stores 255 and -1 stores 0.
    const Case cases[] = {{300, 255}, {255, 255}, {-1, 0}, {7, 7}};
    for (const Case& c : cases) {
        CDIDLightheadFormat format = OneCircuit();
        format.circuits[0].joined_channel_count = c.value;
        format.circuits[0].serial_count = c.value;
        format.circuits[0].parallel_count = c.value;
        CEepromSignature signature;
        format.WriteToSignature(signature);
        const QByteArray& page = *signature.GetPageQ(4);
        for (int offset = 0; offset < 3; ++offset)
            EXPECT_EQ(static_cast<unsigned char>(page.at(offset)), c.stored) << c.value << " byte " << offset;
    }
}

TEST(DIDFormat, ClearEmptiesEverything)
{
    CEepromSignature signature;
    CDIDLightheadFormat format = OneCircuit();
    format.WriteToSignature(signature);
    format.ReadFromSignature(signature);
    // Clear runs after a successful read, so each field below was filled before being emptied.
    format.Clear();
    EXPECT_FALSE(format.valid);
    EXPECT_EQ(format.id, "");
    EXPECT_EQ(format.vendor, "");
    EXPECT_EQ(format.model, "");
    EXPECT_EQ(format.serial_number, "");
    EXPECT_TRUE(format.circuits.empty());
}
