// The lighthead EEPROM image the simulated controllers report.
#include "simulator/LightheadImage.h"

#include <gtest/gtest.h>

using namespace lucor::sim;

namespace {

// Each value is cut to one byte, so a page can be written as a list of byte values from 0 to 255.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

} // namespace

TEST(LightheadImage, Crc8IsTheOneWireCrc)
{
    // 0xA1 is the known check value of this CRC over "123456789".
    EXPECT_EQ(Crc8("123456789"), 0xA1);
    // A 31-byte page-0 header: the tag, two zero bytes, a circuit count of 1, then zeros; the
    // encoder test below expects its CRC in byte 31.
    QByteArray header(31, '\0');
    header.replace(0, 7, QByteArray("LDID\0\0\x01", 7));
    EXPECT_EQ(Crc8(header), 0x4C);
    const QByteArray id = OneWireId(0x23, 0x0000A1B2C3D4ull);
    ASSERT_EQ(id.size(), 8);
    EXPECT_EQ(quint8(id[0]), 0x23);
    // Appending this CRC to the bytes it covers brings the CRC over all of them to zero.
    EXPECT_EQ(Crc8(id), 0) << "the last ID byte is the CRC of the others";
}

TEST(LightheadImage, EncodesCircuitRecordsInLdidLayout)
{
    LightheadDescription description;
    description.vendor = "Norvake";
    CircuitRecord c;
    c.joinedChannels = 1;
    c.serialCount = 4;
    c.parallelCount = 2;
    c.maxDcCurrent = 0.03;
    c.maxPulseCurrent = 4.0;
    c.maxDcPower = 0.0786;
    c.rcThermal = 0.0364;
    c.maxOnTime = 0.5;
    c.forwardVoltage = 1.9;
    c.resistance = 4.0;
    c.typeId = 7;
    c.wavelength = 63;
    c.userData = 0x1234;
    c.description = "RED";
    description.circuits = {c};

    const LightheadImage image = EncodeLighthead(description, OneWireId(0x23, 1));
    ASSERT_EQ(image.pages.size(), 16);
    // Byte 6 of page 0 holds the circuit count, here 1.
    EXPECT_EQ(image.pages[0].left(7), QByteArray("LDID\0\0\x01", 7));
    // Byte 31 holds the CRC of the first 31 bytes, the same 0x4C as the header checked above.
    EXPECT_EQ(quint8(image.pages[0][31]), 0x4C);
    // The vendor name is followed by a NUL.
    EXPECT_EQ(image.pages[1].left(8), QByteArray("Norvake\0", 8));
    // The first circuit record starts on page 4.
    EXPECT_EQ(image.pages[4],
              Bytes({0x01, 0x04, 0x02, 0x00, 0x1E, 0x0F, 0xA0, 0x00, 0x4F, 0x0E, 0x38, 0xC3, 0x50, 0x00, 0x00, 0xBE,
                     0x01, 0x90, 0x00, 0x07, 0x3F, 0x12, 0x34, 0x52, 0x45, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD6}));
    // Pages after the last record are all zero.
    for (int p = 5; p < 16; ++p)
        EXPECT_EQ(image.pages[p], QByteArray(32, '\0')) << "page " << p;
}

TEST(LightheadImage, DropsCircuitsThatDoNotFitAndKeepsEveryPageCrc)
{
    LightheadDescription description;
    description.circuits.resize(14);
    const LightheadImage image = EncodeLighthead(description, OneWireId(0x23, 7));
    // Only 12 of the 14 circuits fit, so the count says 12.
    EXPECT_EQ(int(image.pages[0][6]), 12);

    const LightheadImage standard = DefaultLighthead(4, 0x02A0B1C20000ull);
    ASSERT_EQ(standard.pages.size(), 16);
    EXPECT_EQ(int(standard.pages[0][6]), 4);
    for (const QByteArray& page : standard.pages) {
        ASSERT_EQ(page.size(), 32);
        // A CRC of zero over a whole page shows that its last byte is the CRC of the first 31.
        EXPECT_EQ(Crc8(page), 0);
    }
    // Family 0x10 gets no pages at all.
    EXPECT_TRUE(EncodeLighthead(description, OneWireId(0x10, 7)).pages.isEmpty()) << "family without pages";
}
