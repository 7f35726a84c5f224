// The address-change datagram alone: both forms, the mode letter, the group
// field, and the lists that are refused.
#include "controllers/AddressChangeDatagram.h"

#include <gtest/gtest.h>

using namespace lucor;

namespace {

// Twelve characters that become the third field of the datagram.
const std::string kSerial = "0011223344AA";

// Builds the four required parameters in order: address, mask, mode and name.
std::vector<std::string> List(const std::string& mode = "DHCP", const std::string& name = "Line 2")
{
    return {"192.168.0.20", "255.255.255.0", mode, name};
}

} // namespace

TEST(AddressChangeDatagram, ShortAndLongForm)
{
    std::string datagram;
    ASSERT_TRUE(BuildAddressChangeDatagram(kSerial, List(), datagram));
    // The fields are joined by '#': the prefix, "I", the serial, the mode letter, the address, the
    // mask and the name. An optional fifth parameter adds a group field, for example 26 becomes
    // "1a". Any parameter after the fifth is ignored.
    EXPECT_EQ(datagram, "Norvake#I#0011223344AA#D#192.168.0.20#255.255.255.0#Line 2");
    std::vector<std::string> withGroup = List();
    withGroup.push_back("26");
    ASSERT_TRUE(BuildAddressChangeDatagram(kSerial, withGroup, datagram));
    EXPECT_EQ(datagram, "Norvake#I#0011223344AA#D#192.168.0.20#255.255.255.0#Line 2#1a");
    withGroup.push_back("ignored");
    ASSERT_TRUE(BuildAddressChangeDatagram(kSerial, withGroup, datagram));
    EXPECT_EQ(datagram, "Norvake#I#0011223344AA#D#192.168.0.20#255.255.255.0#Line 2#1a");
}

TEST(AddressChangeDatagram, ModeLetter)
{
    // Only the exact, case-sensitive "DHCP" gives 'D'. Anything else, including "dhcp" and the
    // empty string, gives 'F'.
    const std::pair<const char*, char> cases[] = {{"DHCP", 'D'}, {"dhcp", 'F'}, {"PERSISTENT", 'F'}, {"", 'F'}};
    for (const auto& [mode, letter] : cases) {
        std::string datagram;
        ASSERT_TRUE(BuildAddressChangeDatagram(kSerial, List(mode), datagram));
        // "Norvake#I#" fills indices 0–9, the serial fills 10–21 and '#' sits at 22, so the mode
        // letter is at index 23.
        EXPECT_EQ(datagram[23], letter) << mode;
    }
}

TEST(AddressChangeDatagram, GroupInLowerCaseHexadecimal)
{
    // The group is read as a leading decimal number: a leading space is skipped and "12abc" gives
    // 12, written "0c". Empty, non-numeric and negative input give 0. The field has at least two
    // hex digits, so 300 becomes "12c".
    const std::pair<const char*, const char*> cases[] = {
        {"5", "05"}, {"255", "ff"},   {"300", "12c"}, {"", "00"},
        {"x", "00"}, {"12abc", "0c"}, {" 7", "07"},   {"-3", "00"},
    };
    for (const auto& [group, field] : cases) {
        std::vector<std::string> params = List();
        params.push_back(group);
        std::string datagram;
        ASSERT_TRUE(BuildAddressChangeDatagram(kSerial, params, datagram));
        // The group is the last field, so the text after the final '#' is exactly the group field.
        EXPECT_EQ(datagram.substr(datagram.rfind('#') + 1), field) << '"' << group << '"';
    }
}

TEST(AddressChangeDatagram, RefusesListsThatWouldShiftOrBreakItsFields)
{
    struct Case
    {
        const char* what;
        std::string serial;
        std::vector<std::string> params;
    };
    // Fewer than four parameters are refused. So are '#', CR, LF or NUL in the name and '#' in the
    // serial. The address and mask must each be four dotted decimal parts of at most three digits,
    // each part 0–255, with no sign or spaces.
    const Case cases[] = {
        {"no parameters", kSerial, {}},
        {"three parameters", kSerial, {"192.168.0.20", "255.255.255.0", "DHCP"}},
        {"'#' in the name", kSerial, List("DHCP", "Line#2")},
        {"CR in the name", kSerial, List("DHCP", "Line\r2")},
        {"LF in the name", kSerial, List("DHCP", "Line\n2")},
        {"NUL in the name", kSerial,
         List("DHCP", std::string("Line\0"
                                  "2",
                                  6))},
        {"'#' in the serial number", "0011#223344AA", List()},
        {"address with five parts", kSerial, {"192.168.0.20.1", "255.255.255.0", "DHCP", "A"}},
        {"address part above 255", kSerial, {"192.168.0.256", "255.255.255.0", "DHCP", "A"}},
        {"address with a '#'", kSerial, {"192.168.0.2#0", "255.255.255.0", "DHCP", "A"}},
        {"empty address", kSerial, {"", "255.255.255.0", "DHCP", "A"}},
        {"address with a sign", kSerial, {"+192.168.0.20", "255.255.255.0", "DHCP", "A"}},
        {"address with a space", kSerial, {"192.168.0.20 ", "255.255.255.0", "DHCP", "A"}},
        {"host name", kSerial, {"controller.local", "255.255.255.0", "DHCP", "A"}},
        {"mask with three parts", kSerial, {"192.168.0.20", "255.255.255", "DHCP", "A"}},
        {"mask with four-digit part", kSerial, {"192.168.0.20", "255.255.255.0000", "DHCP", "A"}},
    };
    for (const Case& c : cases) {
        // On refusal the output string is left exactly as it was.
        std::string datagram = "untouched";
        EXPECT_FALSE(BuildAddressChangeDatagram(c.serial, c.params, datagram)) << c.what;
        EXPECT_EQ(datagram, "untouched") << c.what;
    }
}

TEST(AddressChangeDatagram, TextsThatAreNotInsertedMayHoldAnything)
{
    std::string datagram;
    // The mode text is never inserted; it only picks 'F'. Parts with leading zeros, such as "000"
    // and "01", are accepted. The group "1#2" reads as 1 and gives "01", and the empty name leaves
    // an empty field.
    EXPECT_TRUE(BuildAddressChangeDatagram(kSerial, {"0.0.0.0", "000.255.01.1", "#\r\n", "", "1#2"}, datagram));
    EXPECT_EQ(datagram, "Norvake#I#0011223344AA#F#0.0.0.0#000.255.01.1##01");
}

// Only a whole identification reply naming another MAC is a bystander's; the
// device's own in any letter case, its request sent back, short or damaged
// replies and replies without a MAC still confirm.
TEST(AddressChangeDatagram, AnotherDevicesIdentificationIsToldByItsMac)
{
    // The reply has four CR-separated lines. Its "VI" line carries the device's MAC, which matches
    // the serial.
    const QByteArray own = "VV#Norvake#NWLUX#2.0#1.3\rVI#0011223344AA#F#C0A80014#FFFFFF00\rVN#Line 2\rVT#VANT-NWLU4#4#1#4";
    QByteArray other = own;
    other.replace("0011223344AA", "0011223344AB");
    QByteArray lowerCase = own;
    lowerCase.replace("0011223344AA", "0011223344aa");
    QByteArray noMac = own;
    // This VI line has too few fields, so it counts as carrying no MAC even though it names
    // another device.
    noMac.replace("VI#0011223344AA#F#C0A80014#FFFFFF00", "VI#0011223344AB#F");
    const struct
    {
        QByteArray datagram;
        bool foreign;
    } cases[] = {
        {own, false},
        {other, true},
        {lowerCase, false},
        {other + "\rVI#0011223344AA#F#C0A80014#FFFFFF00", false}, // the last "VI" line names it
        {own + "\rVI#0011223344AB#F#C0A80014#FFFFFF00", true},
        {noMac, false},
        {other.left(other.lastIndexOf('\r')), false}, // three lines: no identification reply
        {"Norvake#I#0011223344AA#D#192.168.0.20#255.255.255.0#Line 2", false},
        {"Norvake!", false},
        {"", false},
    };
    // Only a whole four-line reply whose last VI line names a different MAC, compared regardless
    // of letter case, is treated as foreign.
    for (const auto& c : cases)
        EXPECT_EQ(IsOtherDevicesIdentification(c.datagram, kSerial), c.foreign) << c.datagram.toStdString();
}
