#pragma once

#include <QtGlobal>

namespace lucor {

// Where one datagram of a batch went and who sent it.
struct DatagramSlot
{
    char* bytes = nullptr;
    int capacity = 0;
    // Filled in by the read:
    int size = 0;
    // Longer than its slot: the rest was lost.
    bool cut = false;
    // The sender's IPv4 address (0 for any other kind) and port.
    quint32 senderAddress = 0;
    quint16 senderPort = 0;
};

// Reads, without waiting, as many pending datagrams of the socket as there
// are slots, in one call where the system allows it; how many were read (0
// when none is pending or the socket cannot be read).
int ReadPendingDatagrams(qintptr descriptor, DatagramSlot* slots, int count);

} // namespace lucor
