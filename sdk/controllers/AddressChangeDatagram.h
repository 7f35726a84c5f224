#pragma once

#include <QByteArray>

#include <string>
#include <vector>

namespace lucor {

// The datagram that gives the controller with this serial number new network
// settings: "Norvake#I#serial#D|F#address#mask#name", followed by "#group"
// (lower-case hexadecimal, at least two digits) when a fifth parameter, the
// group as decimal text, is given. The parameters are address, mask, "DHCP"
// or anything else for a fixed address, name and the optional group.
// False when fewer than four are given, when a text that goes into the
// datagram holds '#', CR, LF or NUL (the device would read other fields),
// or when address or mask is not dotted IPv4.
bool BuildAddressChangeDatagram(const std::string& serialNumber, const std::vector<std::string>& params,
                                std::string& datagram);

// Whether a datagram is an identification reply naming a MAC other than
// this serial number: another device's answer to a search run elsewhere,
// never the addressed device's confirmation. A reply naming no MAC, or the
// same one in other letter case, is not.
bool IsOtherDevicesIdentification(const QByteArray& datagram, const std::string& serialNumber);

} // namespace lucor
