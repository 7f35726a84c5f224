/*
 * Converts between the device's text fields and numbers, bytes and IPv4 addresses. Parsers return
 * nullopt instead of a partial value, and formatters give fixed, upper-case forms.
 */
#include "simulator/Wire.h"

#include <arpa/inet.h>

#include <cctype>
#include <cmath>

namespace lucor::sim {

std::optional<qint64> ParseInteger(const QByteArray& field)
{
    bool ok = false;
    // The explicit base 10 reads "010" as 10 rather than octal.
    const qint64 value = field.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<qint64> ParseHex(const QByteArray& field)
{
    // A leading sign is rejected because the base-16 conversion would accept it, so "-1F" is not a
    // hexadecimal field.
    if (field.isEmpty() || field.startsWith('-') || field.startsWith('+'))
        return std::nullopt;
    bool ok = false;
    const qint64 value = field.toLongLong(&ok, 16);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QByteArray Decimal(qint64 value)
{
    return QByteArray::number(value);
}

QByteArray Decimal(double value)
{
    // NaN and infinities are written as "0".
    if (!std::isfinite(value))
        return "0";
    // Three decimals, then trailing zeros and the point are trimmed. So 12.5 gives "12.500", then
    // "12.5". 24.0 gives "24". -0.0004 becomes "-0.000" and then "-0", which ends as "0".
    QByteArray text = QByteArray::number(value, 'f', 3);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? QByteArray("0") : text;
}

QByteArray Hex(quint64 value, int digits)
{
    // Pads but never truncates: Hex(0x1A, 4) gives "001A", and Hex(0x12345, 4) gives "12345".
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}

std::optional<QByteArray> FromHex(const QByteArray& text)
{
    // Checked first because QByteArray::fromHex skips invalid characters instead of failing.
    if (text.size() % 2 != 0)
        return std::nullopt;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QByteArray::fromHex(text);
}

std::optional<quint32> ParseIPv4(const QString& text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.toLatin1().constData(), &address) != 1)
        return std::nullopt;
    return ntohl(address.s_addr);
}

QString IPv4Text(quint32 address)
{
    // Host order, most significant byte first.
    return QString("%1.%2.%3.%4")
        .arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

} // namespace lucor::sim
