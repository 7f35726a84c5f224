// The group broadcast runs on the caller's thread, not on the worker, but
// under the operation lock so that no device operation overlaps it.
#include "api/CLucorAPI.h"

#include "api/GroupBroadcastDatagram.h"
#include "api/GroupBroadcastReply.h"
#include "api/TakeDatagram.h"

#include <QHostAddress>
#include <QMutexLocker>

#include <cmath>

namespace lucor {

namespace {

// Between polls that found nothing; keeps the caller's thread from spinning.
constexpr double IDLE_POLL_PAUSE = 0.001;

bool NamesBroadcastModel(const GroupBroadcastParams& params)
{
    for (const auto& [key, value] : params) {
        if (key == "Model" && value == NETWORK_CONTROLLER_MODEL)
            return true;
    }
    return false;
}

} // namespace

bool CLucorAPI::GroupBroadcast(const std::vector<std::pair<std::string, std::string>>& params,
                               std::vector<std::string>& replies)
{
    // On the worker (from the callback) the lock may be held by a host thread
    // that waits for this very worker.
    if (IsWorkerThread())
        return false;
    const double collectMilliseconds = std::trunc(EffectiveTimeout() * 1000.0);
    QMutexLocker lock(&m_operationMutex);

    std::string datagram;
    if (!NamesBroadcastModel(params) || !BuildGroupBroadcastDatagram(params, datagram))
        return false;

    // A broadcast that never left is no success.
    CUdpSocket socket;
    if (!socket.bind(SEARCH_LOCAL_UDP_PORT))
        return false;
    if (socket.writeDatagram(QByteArray::fromStdString(datagram), QHostAddress(QHostAddress::Broadcast),
                             CONTROLLER_UDP_PORT) <= 0)
        return false;

    // Any datagram counts as an answer, whoever sent it.
    const int bodyBytes = GroupBroadcastBodyBytes(datagram);
    QElapsedTimer clock;
    clock.start();
    do {
        if (!socket.hasPendingDatagrams()) {
            Sleep(IDLE_POLL_PAUSE);
            continue;
        }
        std::string row = FormatGroupBroadcastReply(*this, TakeDatagram(socket), bodyBytes);
        if (!row.empty())
            replies.push_back(std::move(row));
    } while (static_cast<double>(clock.elapsed()) < collectMilliseconds);
    return true;
}

} // namespace lucor
