#pragma once

// The controllers' answers to a group datagram, as rows for the host.

#include <QByteArray>

#include <string>

namespace lucor {

class ILucorAPI;

// The row that lists one answer: MAC, address, model and name in padded
// columns. Empty when the answer is an identification whose "VG" line
// confirms bodyBytes body bytes; an answer that is no identification gives a
// row of empty texts and the address 0.0.0.0.
std::string FormatGroupBroadcastReply(ILucorAPI& api, const QByteArray& datagram, int bodyBytes);

} // namespace lucor
