#include "api/BroadcastAnswers.h"

#include "api/CLucorAPI.h"
#include "api/LucorDefs.h"
#include "api/TakeDatagram.h"
#include "platform/TimeCounts.h"

#include <QElapsedTimer>

namespace lucor {

namespace {

// Room for the answers of many hundred controllers at once, which arrive
// faster than they are handled.
constexpr int RECEIVE_BUFFER_BYTES = 2 * 1024 * 1024;

} // namespace

bool BindForBroadcastAnswers(CUdpSocket& socket)
{
    if (!socket.bind(SEARCH_LOCAL_UDP_PORT))
        return false;
    socket.RequestReceiveBufferSize(RECEIVE_BUFFER_BYTES);
    return true;
}

// Waiting for each datagram rather than sleeping between looks keeps a burst
// from outgrowing the socket's buffer while the caller keeps its time.
void TakeDatagramsFor(CUdpSocket& socket, double seconds, const std::function<void(const QByteArray&)>& take)
{
    QElapsedTimer clock;
    clock.start();
    do {
        if (socket.WaitForDatagrams(MillisecondsOf(CLucorAPI::RemainingTime(&clock, seconds))))
            take(TakeDatagram(socket));
    } while (CLucorAPI::RemainingTime(&clock, seconds) > 0.0);
}

} // namespace lucor
