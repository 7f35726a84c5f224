#pragma once

// The datagram that hands one parameter set to every controller of a group:
// "Norvake#G#", the group, "#00#", then a 72-byte body in hexadecimal.

#include <string>
#include <utility>
#include <vector>

namespace lucor {

using GroupBroadcastParams = std::vector<std::pair<std::string, std::string>>;

// Builds the datagram from the host's key/value list. False, with datagram
// untouched, when the list lacks a value, holds one outside its range or too
// large to read, names an input or channel beyond the body's four, or leaves
// empty a value that has no reading as 0.
bool BuildGroupBroadcastDatagram(const GroupBroadcastParams& params, std::string& datagram);

// The number of body bytes a built datagram carries, as the controllers
// report it back when they took the body.
int GroupBroadcastBodyBytes(const std::string& datagram);

} // namespace lucor
