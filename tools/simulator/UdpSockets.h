#pragma once

// The simulator's own UDP sockets.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace lucor::sim {

// A non-blocking UDP socket bound to the address and port (host order);
// -1 with the reason in error.
int BoundUdpSocket(quint32 address, quint16 port, QString* error);

// The socket that every network controller hears on: bound to the
// any-address and port, broadcasts allowed. It tells each datagram's
// destination and the interface it arrived on, and each answer leaves from
// the address of the controller that gives it, also one that is not local
// (a device on the link answers from whatever address it was given).
int SharedUdpSocket(quint16 port, QString* error);

struct IncomingDatagram
{
    quint32 sender = 0;
    quint16 senderPort = 0;
    quint32 destination = 0; // the address it was sent to: a unicast or a broadcast address
    int interfaceIndex = 0;  // the interface it arrived on
    QByteArray bytes;
};

// The next datagram waiting on a socket of SharedUdpSocket; false when none is.
bool ReceiveDatagram(int fd, IncomingDatagram* datagram);

// Sends from the given source address (and the socket's port) through a
// socket of SharedUdpSocket; the result of sendmsg.
ssize_t SendDatagramFrom(int fd, quint32 source, quint32 address, quint16 port, const QByteArray& bytes);

} // namespace lucor::sim
