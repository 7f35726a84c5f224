#pragma once

#include <QString>
#include <QtGlobal>

namespace lucor {

// Dotted IPv4 texts as the controllers' connection parameters hold them.
// The text must hold its three dots; other characters inside the first
// three fields are skipped, and the last field ends at its first non-digit.
quint32 IpToNumber(const QString& text);
QString NumberToIp(quint32 number);
// The address with every host bit of the mask set.
QString DirectedBroadcastAddress(const QString& address, const QString& mask);

} // namespace lucor
