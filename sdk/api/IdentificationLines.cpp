/*
 * Reads controller identification replies. IsIdentificationReply screens a raw datagram by its
 * first line and line count. IdentificationReplyLines cuts an accepted datagram at the first NUL
 * and splits it at "\r", and TakeIdentificationLine parses each '#'-separated line by its tag into
 * an IdentificationRecord. Hexadecimal fields go through LeadingHex, which reads leniently and
 * gives 0 on overflow.
 */
#include "api/IdentificationLines.h"

#include "api/LucorDefs.h"
#include "connections/ByteText.h"
#include "controllers/WireValues.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace lucor {

namespace {

constexpr const char* REPLY_MARK = "VV#Norvake";
// Four lines need at least three "\r" separators.
constexpr int REPLY_MIN_LINES = 4;
constexpr const char* NETWORK_FAMILY = "NWLUX";
// "VL" sends currents in milliamperes; dividing by this gives amperes, so 1500 becomes 1.5.
constexpr double MILLIAMPERES_PER_AMPERE = 1000.0;

// The value of one hexadecimal digit in either case, or -1, which ends the digit loop in
// LeadingHex.
int HexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The leading hexadecimal number of a field (after white space); 0 when there
// is none or it does not fit.
uint64_t LeadingHex(const QString& field, uint64_t max)
{
    int i = 0;
    while (i < field.size() && field[i].isSpace())
        ++i;
    uint64_t value = 0;
    // Reading stops at the first non-hex character, so "1A;x" gives 0x1A = 26.
    for (int digit = 0; i < field.size() && (digit = HexDigit(field[i])) >= 0; ++i) {
        // Rejects a digit before value*16+digit can exceed max. With max 0xFFFFFFFF, value
        // 0x10000000 and digit 0, the bound is 0x0FFFFFFF; that is less than value, so the result
        // is 0 and not a wrapped number.
        if (value > (max - static_cast<uint64_t>(digit)) / 16)
            return 0;
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    return value;
}

uint32_t Hex32(const QString& field)
{
    // Bounding by the 32-bit maximum keeps the cast lossless.
    return static_cast<uint32_t>(LeadingHex(field, std::numeric_limits<uint32_t>::max()));
}

} // namespace

IdentificationTag TakeIdentificationLine(const QString& line, IdentificationRecord& record)
{
    const QStringList f = line.split('#');
    const QString& tag = f[0];
    const int n = f.size();
    // Each tag needs its own field count; a shorter line falls through to OTHER and leaves the
    // record untouched.
    if (tag == "VV" && n >= 5) {
        record.hasVendorLine = true;
        record.vendor = f[1];
        record.family = f[2];
        record.hardwareVersion = f[3];
        record.firmwareVersion = f[4];
        return IdentificationTag::VENDOR;
    }
    if (tag == "VI" && n >= 5) {
        record.hasAddressLine = true;
        record.mac = f[1];
        record.macValue = LeadingHex(f[1], std::numeric_limits<uint64_t>::max());
        // Only the exact text "D" counts as DHCP.
        record.dhcp = f[2] == "D";
        record.address = Hex32(f[3]);
        record.mask = Hex32(f[4]);
        return IdentificationTag::ADDRESS;
    }
    if (tag == "VN" && n >= 2) {
        record.name = f[1].trimmed();
        return IdentificationTag::NAME;
    }
    if (tag == "VA" && n >= 2) {
        record.idCheckMode = f[1];
        return IdentificationTag::ID_CHECK_MODE;
    }
    if (tag == "VT" && n >= 5) {
        record.model = f[1];
        record.currentOutputs = WireInt(f[2]);
        record.voltageOutputs = WireInt(f[3]);
        record.triggerInputs = WireInt(f[4]);
        return IdentificationTag::TYPE;
    }
    if (tag == "VL" && n >= 5) {
        record.maxContinuousCurrent = WireDouble(f[1]) / MILLIAMPERES_PER_AMPERE;
        record.maxPulseCurrent = WireDouble(f[2]) / MILLIAMPERES_PER_AMPERE;
        record.minOutputVoltage = WireDouble(f[3]);
        record.maxOutputVoltage = WireDouble(f[4]);
        return IdentificationTag::LIMITS;
    }
    if (tag == "VG" && n >= 2) {
        record.hasGroup = true;
        // The group is kept as decimal text, so "1F" becomes "31".
        record.group = QString::number(LeadingHex(f[1], std::numeric_limits<uint64_t>::max()));
        return IdentificationTag::GROUP;
    }
    if (tag == "V!")
        return IdentificationTag::END;
    return IdentificationTag::OTHER;
}

bool IsIdentificationReply(std::string_view datagram)
{
    // Cuts at the first NUL, as BytesToText does, so bytes after the text cannot add lines.
    const std::string_view text = datagram.substr(0, datagram.find('\0'));
    const size_t firstLineEnd = text.find('\r');
    // The mark must be in the first line. "\r" is counted over the whole text, so the last line
    // needs no terminator: "a\rb\rc\rd" has three.
    return firstLineEnd != std::string_view::npos &&
           text.substr(0, firstLineEnd).find(REPLY_MARK) != std::string_view::npos &&
           std::count(text.begin(), text.end(), '\r') >= REPLY_MIN_LINES - 1;
}

QList<QByteArray> IdentificationReplyLines(const QByteArray& datagram)
{
    if (!IsIdentificationReply(std::string_view(datagram.constData(), static_cast<size_t>(datagram.size()))))
        return {};
    // The Latin-1 round trip drops everything from the first NUL, matching the check above.
    return TextToBytes(BytesToText(datagram)).split('\r');
}

bool ReadIdentificationReply(const QByteArray& datagram, IdentificationRecord& record)
{
    const QList<QByteArray> lines = IdentificationReplyLines(datagram);
    if (lines.isEmpty())
        return false;
    TakeIdentificationReplyLines(lines, record);
    return true;
}

void TakeIdentificationReplyLines(const QList<QByteArray>& lines, IdentificationRecord& record)
{
    for (const QByteArray& line : lines)
        TakeIdentificationLine(QString::fromLatin1(line), record);
}

QString IdentificationReplyMac(const QList<QByteArray>& lines)
{
    QString mac;
    for (const QByteArray& line : lines) {
        // The last "VI" line with at least five fields wins, just as TakeIdentificationLine keeps
        // the last address line.
        if (!line.startsWith("VI#"))
            continue;
        const QList<QByteArray> fields = line.split('#');
        if (fields.size() >= 5)
            mac = QString::fromLatin1(fields[1]);
    }
    return mac;
}

bool ModelsSelectNetworkFamily(const QString& models)
{
    QString items = models;
    // White space is stripped anywhere, so " LU1, NWLUX " is read as "LU1,NWLUX".
    items.remove(' ').remove('\n').remove('\r').remove('\t');
    // The wildcard expands to SUPPORTED_CONTROLLERS, which contains NWLUX.
    if (items == "*")
        items = SUPPORTED_CONTROLLERS;
    return items.split(',').contains(NETWORK_FAMILY);
}

} // namespace lucor
