// The group broadcast runs on the caller's thread, not on the worker, but
// under the operation lock so that no device operation overlaps it.
#include "api/CLucorAPI.h"

#include "api/BroadcastAnswers.h"
#include "api/GroupBroadcastDatagram.h"
#include "api/GroupBroadcastReply.h"

#include <QHostAddress>
#include <QMutexLocker>

#include <cmath>

namespace lucor {

namespace {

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
    if (!BindForBroadcastAnswers(socket))
        return false;
    if (socket.writeDatagram(QByteArray::fromStdString(datagram), QHostAddress(QHostAddress::Broadcast),
                             CONTROLLER_UDP_PORT) <= 0)
        return false;

    // Any datagram counts as an answer, whoever sent it.
    const int bodyBytes = GroupBroadcastBodyBytes(datagram);
    TakeDatagramsFor(socket, collectMilliseconds / 1000.0, [&](const QByteArray& reply) {
        std::string row = FormatGroupBroadcastReply(*this, reply, bodyBytes);
        if (!row.empty())
            replies.push_back(std::move(row));
    });
    return true;
}

} // namespace lucor
