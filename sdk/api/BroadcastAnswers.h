#pragma once

// The socket at the search's port that hears the controllers' answers to a
// broadcast, and the taking of those answers as they arrive.
#include "connections/CUdpSocket.h"

#include <QByteArray>

#include <functional>

namespace lucor {

// Binds the socket to the search's port, with room for the answers of many
// hundred controllers at once; false when the port cannot be bound.
bool BindForBroadcastAnswers(CUdpSocket& socket);

// Hands each datagram to take as it arrives, until the seconds have passed;
// the socket is looked at once at least.
void TakeDatagramsFor(CUdpSocket& socket, double seconds, const std::function<void(const QByteArray&)>& take);

} // namespace lucor
