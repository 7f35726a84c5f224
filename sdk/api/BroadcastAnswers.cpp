#include "api/BroadcastAnswers.h"

#include "api/CLucorAPI.h"
#include "api/LucorDefs.h"
#include "platform/TimeCounts.h"

#include <QElapsedTimer>

namespace lucor {

namespace {

// Room for the answers of many hundred controllers at once, which arrive
// faster than they are handled.
constexpr int RECEIVE_BUFFER_BYTES = 2 * 1024 * 1024;
// Datagrams read from one socket at a call.
constexpr int DATAGRAMS_PER_READ = 64;

} // namespace

bool BindForBroadcastAnswers(CUdpSocket& socket)
{
    if (!socket.bind(SEARCH_LOCAL_UDP_PORT))
        return false;
    socket.RequestReceiveBufferSize(RECEIVE_BUFFER_BYTES);
    return true;
}

CDatagramBatch AnswerBatch()
{
    return CDatagramBatch(LONGEST_ANSWER_DATAGRAM, DATAGRAMS_PER_READ);
}

// Waiting for each datagram rather than sleeping between looks keeps a burst
// from outgrowing the socket's buffer while the caller keeps its time.
void TakeDatagramsFor(CUdpSocket& socket, double seconds, const DatagramTake& take)
{
    CDatagramBatch batch = AnswerBatch();
    QElapsedTimer clock;
    clock.start();
    do {
        if (socket.WaitForReadable(MillisecondsOf(CLucorAPI::RemainingTime(&clock, seconds))))
            socket.ReadDatagramBatches(batch, take);
    } while (CLucorAPI::RemainingTime(&clock, seconds) > 0.0);
}

} // namespace lucor
