#pragma once

#include <QElapsedTimer>

namespace lucor {

class IConnection;

enum class Opening
{
    OPENED,
    // What earlier exchanges left owed was still coming when the time for
    // settling ran out: nothing was sent.
    UNSETTLED,
    // No "+" came back within the handshake's tries.
    UNANSWERED
};

// The time of one handshake try, in seconds.
constexpr double HANDSHAKE_TRY_TIME = 0.1;

// Handshake tries that the time left of the budget allows (a host may give
// a time-out far beyond what an int counts).
int HandshakeTries(const QElapsedTimer* clock, double budget);

// Every exchange opens here: the line is settled first (waiting at most
// settleSeconds, or the time left of the budget when negative), then "+\r"
// is sent in tries of 0.1 s until "+" comes back. The handshake's answer
// was only peeked at; it and what came with it are dropped.
Opening OpenExchange(IConnection* connection, const QElapsedTimer* clock, double budget, double settleSeconds = -1.0);

} // namespace lucor
