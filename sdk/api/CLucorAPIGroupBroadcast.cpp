// The group broadcast runs on the caller's thread, not on the worker, but
// under the operation lock so that no device operation overlaps it.
#include "api/CLucorAPI.h"

#include "api/BroadcastAnswers.h"
#include "api/GroupBroadcastDatagram.h"
#include "api/GroupBroadcastReply.h"
#include "api/IdentificationLines.h"

#include <QHostAddress>
#include <QMutexLocker>

#include <cmath>

namespace lucor {

namespace {

// What one call lists, whatever arrives in its window: room for every answer
// of a network of thousands of controllers, and a few rows of junk to show
// that some came. Datagrams longer than any answer the batches drop.
constexpr size_t MAX_ROWS_PER_CALL = 4096;
constexpr size_t MAX_JUNK_ROWS_PER_CALL = 64;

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
    size_t listed = 0;
    size_t junkListed = 0;
    TakeDatagramsFor(socket, collectMilliseconds / 1000.0, [&](std::string_view reply, quint16) {
        const bool junk = !IsIdentificationReply(reply);
        if (listed == MAX_ROWS_PER_CALL || (junk && junkListed == MAX_JUNK_ROWS_PER_CALL))
            return;
        std::string row =
            FormatGroupBroadcastReply(*this, QByteArray(reply.data(), static_cast<int>(reply.size())), bodyBytes);
        if (row.empty())
            return;
        ++listed;
        junkListed += junk ? 1 : 0;
        replies.push_back(std::move(row));
    });
    return true;
}

} // namespace lucor
