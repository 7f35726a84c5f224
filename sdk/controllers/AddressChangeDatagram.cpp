/*
 * Builds the text datagram that gives a controller new network settings, and recognises
 * identification replies that come from a different device. BuildAddressChangeDatagram checks
 * addresses with IsDottedIPv4 and free text with IsFieldText before joining anything, then turns
 * an optional group into hexadecimal through GroupNumber. IsOtherDevicesIdentification compares
 * the MAC taken from a reply with a serial number.
 */
#include "controllers/AddressChangeDatagram.h"

#include "api/IdentificationLines.h"

#include <cstdio>
#include <limits>

namespace lucor {

namespace {

constexpr size_t SHORT_FORM_PARAMS = 4;
constexpr size_t LONG_FORM_PARAMS = 5;
constexpr const char* DHCP = "DHCP";
constexpr int IPV4_PARTS = 4;
constexpr int MAX_PART_DIGITS = 3;
constexpr int MAX_PART = 255;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Four decimal numbers of 0 to 255 joined by '.', nothing else.
bool IsDottedIPv4(const std::string& text)
{
    size_t i = 0;
    for (int part = 0; part < IPV4_PARTS; ++part) {
        if (part > 0 && (i >= text.size() || text[i++] != '.'))
            return false;
        int value = 0;
        int digits = 0;
        // Digits are consumed greedily. A part with no digit, more than three digits or a value
        // above 255 fails, so "256" and "1..2.3" are rejected while "010" is accepted.
        for (; i < text.size() && IsDigit(text[i]); ++i, ++digits)
            value = value * 10 + (text[i] - '0');
        if (digits == 0 || digits > MAX_PART_DIGITS || value > MAX_PART)
            return false;
    }
    // Text left after the fourth part, as in "1.2.3.4.", fails.
    return i == text.size();
}

// A field of the datagram must stay one field.
bool IsFieldText(const std::string& text)
{
    // The explicit length 4 puts NUL into the set; built from the literal alone, the string would
    // end at the '\0'.
    return text.find_first_of(std::string("#\r\n\0", 4)) == std::string::npos;
}

// The group as the device's parser of the decimal text reads it: white
// space, then the leading digits; 0 when there are none.
unsigned long GroupNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    unsigned long value = 0;
    constexpr unsigned long max = std::numeric_limits<unsigned long>::max();
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const unsigned long digit = static_cast<unsigned long>(text[i] - '0');
        // Saturates at the largest unsigned long instead of wrapping.
        if (value > (max - digit) / 10)
            return max;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

bool BuildAddressChangeDatagram(const std::string& serialNumber, const std::vector<std::string>& params,
                                std::string& datagram)
{
    if (params.size() < SHORT_FORM_PARAMS)
        return false;
    const std::string& address = params[0];
    const std::string& mask = params[1];
    const std::string& name = params[3];
    if (!IsFieldText(serialNumber) || !IsFieldText(name) || !IsDottedIPv4(address) || !IsDottedIPv4(mask))
        return false;
    // Only the exact upper-case text "DHCP" selects 'D'. The third parameter itself never enters
    // the datagram, so it needs no field check.
    const char mode = params[2] == DHCP ? 'D' : 'F';
    datagram = "Norvake#I#" + serialNumber + '#' + mode + '#' + address + '#' + mask + '#' + name;
    if (params.size() >= LONG_FORM_PARAMS) {
        // Room for every hexadecimal digit of an unsigned long plus the terminating NUL.
        char group[2 * sizeof(unsigned long) + 1];
        // Precision 2 pads to two digits: group text " 17x" reads as 17 and gives "11", and "5"
        // gives "05".
        std::snprintf(group, sizeof group, "%2.2lx", GroupNumber(params[4]));
        datagram += '#';
        datagram += group;
    }
    return true;
}

bool IsOtherDevicesIdentification(const QByteArray& datagram, const std::string& serialNumber)
{
    const QString mac = IdentificationReplyMac(IdentificationReplyLines(datagram));
    // The serial number is read as Latin-1 text before the case-insensitive comparison.
    return !mac.isEmpty() && mac.compare(QString::fromLatin1(serialNumber.c_str()), Qt::CaseInsensitive) != 0;
}

} // namespace lucor
