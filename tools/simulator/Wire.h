#pragma once

// How the device writes and reads numbers, addresses and hexadecimal text.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace lucor::sim {

// A decimal integer field; none when the field is not one.
std::optional<qint64> ParseInteger(const QByteArray& field);
// A hexadecimal field (either case); none when the field is not one.
std::optional<qint64> ParseHex(const QByteArray& field);

QByteArray Decimal(qint64 value);
// Shortest form without exponent for the values a device reports ("12.5", "24").
QByteArray Decimal(double value);
// Upper-case hexadecimal with at least the given digits.
QByteArray Hex(quint64 value, int digits);

// Bytes from hexadecimal text of either case; none when the text has an odd
// length or a character that is not a hexadecimal digit.
std::optional<QByteArray> FromHex(const QByteArray& text);

// A dotted IPv4 address; none when the text is not one.
std::optional<quint32> ParseIPv4(const QString& text);
QString IPv4Text(quint32 address);

} // namespace lucor::sim
