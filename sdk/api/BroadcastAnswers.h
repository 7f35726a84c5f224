#pragma once

// The socket at the search's port that hears the controllers' answers to a
// broadcast, and the taking of those answers as they arrive.
#include "connections/CDatagramBatch.h"
#include "connections/CUdpSocket.h"

#include <functional>
#include <string_view>

namespace lucor {

// One datagram as read, valid during the call only, with its sender's port.
using DatagramTake = std::function<void(std::string_view bytes, quint16 senderPort)>;

// Binds the socket to the search's port, with room for the answers of many
// hundred controllers at once; false when the port cannot be bound.
bool BindForBroadcastAnswers(CUdpSocket& socket);

// A batch for the sockets that hear answers: datagrams longer than any
// answer, and empty ones, are dropped as they are read.
CDatagramBatch AnswerBatch();

// Hands each datagram the batches keep to take as it arrives, until the
// seconds have passed; the socket is looked at once at least.
void TakeDatagramsFor(CUdpSocket& socket, double seconds, const DatagramTake& take);

} // namespace lucor
