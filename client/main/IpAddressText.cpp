/*
 * Converts dotted IPv4 text to a 32-bit number with the first field in the high byte, formats such
 * a number back to text, and combines both to find a subnet's broadcast address.
 */
#include "main/IpAddressText.h"

namespace lucor {

namespace {

constexpr int kFields = 4;

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

quint32 IpToNumber(const QString& text)
{
    quint32 result = 0;
    int next = 0;
    for (int field = 0; field < kFields; ++field) {
        quint32 value = 0;
        while (next < text.size()) {
            const QChar c = text.at(next++);
            if (IsDigit(c))
                value = value * 10 + static_cast<quint32>(c.unicode() - '0');
            else if (field == kFields - 1 || c == QLatin1Char('.'))
                break;
        }
        result = result * 256 + value;
    }
    return result;
}

QString NumberToIp(quint32 number)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(number >> 24)
        .arg((number >> 16) & 0xFF)
        .arg((number >> 8) & 0xFF)
        .arg(number & 0xFF);
}

QString DirectedBroadcastAddress(const QString& address, const QString& mask)
{
    return NumberToIp(IpToNumber(address) | ~IpToNumber(mask));
}

} // namespace lucor
