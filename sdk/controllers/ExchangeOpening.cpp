/*
 * Opens each exchange with the controller: it settles the connection, repeats the "+\r" handshake
 * within the budget's remaining time, and reports which of those steps failed.
 */
#include "controllers/ExchangeOpening.h"

#include "api/CLucorAPI.h"
#include "connections/IConnection.h"
#include "controllers/DeviceProtocol.h"
#include "platform/TimeCounts.h"

namespace lucor {

int HandshakeTries(const QElapsedTimer* clock, double budget)
{
    return TriesIn(CLucorAPI::RemainingTime(clock, budget), HANDSHAKE_TRY_TIME);
}

Opening OpenExchange(IConnection* connection, const QElapsedTimer* clock, double budget, double settleSeconds)
{
    // A missing connection is reported as unanswered, with nothing settled or sent.
    if (!connection)
        return Opening::UNANSWERED;
    const double settleTime = settleSeconds < 0.0 ? CLucorAPI::RemainingTime(clock, budget) : settleSeconds;
    if (!connection->Settle(settleTime))
        return Opening::UNSETTLED;
    // Tries are counted only after settling, so time spent settling leaves fewer tries.
    if (!CLucorAPI::SendAndWait(HandshakeTries(clock, budget), HANDSHAKE_TRY_TIME, connection, OPEN_COMMAND,
                                OPEN_REPLY))
        return Opening::UNANSWERED;
    connection->ReadAll();
    return Opening::OPENED;
}

} // namespace lucor
