// The send-and-wait exchange over UDP, for the datagram commands.
#include "api/CLucorAPI.h"

#include "api/BroadcastAnswers.h"
#include "connections/ByteText.h"

#include <QHostAddress>

namespace lucor {

namespace {

constexpr double REPLY_POLL = 0.02;

} // namespace

bool CLucorAPI::SendDatagramAndWait(const QHostAddress& address, quint16 port, int tries, double seconds,
                                    CUdpSocket& socket, const QString& message, const QString& expected,
                                    const DatagramTest& foreign)
{
    // Only a connected socket has a stream buffer to drop; pending datagrams
    // are read and weighed below.
    if (socket.isOpen())
        socket.readAll();
    const QByteArray bytes = TextToBytes(message);
    CDatagramBatch batch = AnswerBatch();
    bool found = false;
    for (int attempt = 0; !found && (attempt == 0 || attempt < tries); ++attempt) {
        QElapsedTimer clock;
        clock.start();
        socket.writeDatagram(bytes, address, port);
        do {
            Sleep(REPLY_POLL);
            // One batch of each socket a poll: a flood from elsewhere holds
            // the worker no longer, nor hides the answer on another socket.
            socket.ReadDatagramBatches(batch, [&](std::string_view bytes, quint16 senderPort) {
                if (found || senderPort != port)
                    return;
                const QByteArray datagram(bytes.data(), static_cast<int>(bytes.size()));
                found = BytesToText(datagram).contains(expected) && !(foreign && foreign(datagram));
            });
        } while (!found && RemainingTime(&clock, seconds) > 0.0);
    }
    return found;
}

} // namespace lucor
