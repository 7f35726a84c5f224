// The send-and-wait exchange over UDP, for the datagram commands.
#include "api/CLucorAPI.h"

#include "api/TakeDatagram.h"
#include "connections/ByteText.h"

#include <QHostAddress>

namespace lucor {

namespace {

constexpr double REPLY_POLL = 0.02;
// Datagrams read in one poll; a flood from elsewhere must not hold the
// worker past its time.
constexpr int MAX_DATAGRAMS_PER_POLL = 64;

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
    bool found = false;
    for (int attempt = 0; !found && (attempt == 0 || attempt < tries); ++attempt) {
        QElapsedTimer clock;
        clock.start();
        socket.writeDatagram(bytes, address, port);
        do {
            Sleep(REPLY_POLL);
            for (int n = 0; !found && n < MAX_DATAGRAMS_PER_POLL && socket.hasPendingDatagrams(); ++n) {
                quint16 senderPort = 0;
                const QByteArray datagram = TakeDatagram(socket, &senderPort);
                found = senderPort == port && BytesToText(datagram).contains(expected) &&
                        !(foreign && foreign(datagram));
            }
        } while (!found && RemainingTime(&clock, seconds) > 0.0);
    }
    return found;
}

} // namespace lucor
