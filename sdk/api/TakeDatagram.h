#pragma once

#include "connections/CUdpSocket.h"

#include <QByteArray>

namespace lucor {

// The next pending datagram of the socket, with its sender's port; empty
// when none is pending.
inline QByteArray TakeDatagram(CUdpSocket& socket, quint16* senderPort = nullptr)
{
    QByteArray datagram(static_cast<int>(socket.pendingDatagramSize()), '\0');
    const qint64 size = socket.readDatagram(datagram.data(), datagram.size(), nullptr, senderPort);
    datagram.resize(static_cast<int>(qMax<qint64>(size, 0)));
    return datagram;
}

} // namespace lucor
