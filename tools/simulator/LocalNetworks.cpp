/*
 * Reads this machine's IPv4 interface addresses through getifaddrs into LocalNetwork entries
 * (interface index, own address and netmask, all in host order), then answers whether an address
 * falls inside one of them. The list is a snapshot: it is read once per call to LocalNetworks and
 * does not follow later interface changes.
 */
#include "simulator/LocalNetworks.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <string>

namespace lucor::sim {

namespace {

quint32 IPv4Of(const sockaddr* address)
{
    // Valid only for an IPv4 address, which the caller makes sure of. The ntohl puts the result in
    // host order so that Holds can mask plain integers.
    return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

// The index of an entry's interface; an address with a label ("vb0:1") is
// one of the interface before the colon.
int InterfaceIndex(const char* entryName)
{
    std::string name(entryName);
    // With no colon, find gives npos and substr keeps the whole name, so "vb0:1" and "vb0" both
    // look up "vb0".
    name = name.substr(0, name.find(':'));
    // if_nametoindex gives 0 for a name it does not know, so such an entry carries interface index
    // 0.
    return int(if_nametoindex(name.c_str()));
}

} // namespace

std::vector<LocalNetwork> LocalNetworks()
{
    std::vector<LocalNetwork> networks;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return networks;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // Skips entries without an address or netmask, non-IPv4 families and interfaces that are
        // down.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask ||
            !(entry->ifa_flags & IFF_UP))
            continue;
        networks.push_back({InterfaceIndex(entry->ifa_name), IPv4Of(entry->ifa_addr), IPv4Of(entry->ifa_netmask)});
    }
    // Freed only after every value has been copied out of the list.
    freeifaddrs(list);
    return networks;
}

bool OnLink(const std::vector<LocalNetwork>& networks, int interfaceIndex, quint32 address)
{
    return std::any_of(networks.begin(), networks.end(), [&](const LocalNetwork& network) {
        return network.interfaceIndex == interfaceIndex && network.Holds(address);
    });
}

bool OnAnyLink(const std::vector<LocalNetwork>& networks, quint32 address)
{
    return std::any_of(networks.begin(), networks.end(),
                       [&](const LocalNetwork& network) { return network.Holds(address); });
}

} // namespace lucor::sim
