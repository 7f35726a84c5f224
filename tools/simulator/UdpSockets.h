#pragma once

// The simulator's own UDP sockets.

#include <QString>

namespace lucor::sim {

// A non-blocking UDP socket bound to the address and port (host order);
// -1 with the reason in error.
int BoundUdpSocket(quint32 address, quint16 port, QString* error);

} // namespace lucor::sim
