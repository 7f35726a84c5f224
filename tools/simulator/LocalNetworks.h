#pragma once

// The IPv4 networks of this machine's links, as the simulator tells which
// link a datagram arrived on and which controllers sit on it.

#include <QtGlobal>

#include <vector>

namespace lucor::sim {

struct LocalNetwork
{
    int interfaceIndex = 0;
    quint32 address = 0; // the interface's own address
    quint32 mask = 0;

    bool Holds(quint32 other) const { return (other & mask) == (address & mask); }
};

// Every IPv4 address of every interface that is up, with its netmask; none
// when they cannot be read.
std::vector<LocalNetwork> LocalNetworks();

// Whether the address lies in a network of that interface, or of any.
bool OnLink(const std::vector<LocalNetwork>& networks, int interfaceIndex, quint32 address);
bool OnAnyLink(const std::vector<LocalNetwork>& networks, quint32 address);

} // namespace lucor::sim
