#pragma once

#include "FirmwareLog.h"

#include "connections/CUdpSocket.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>

namespace lucor {

class IConnection;

// The exchanges of a firmware update with the controller's application and
// bootloader, on the serial connection the update holds at the time or on
// a UDP socket of its own. Every exchange blocks the calling thread and
// reports only whether it succeeded.
class CBootloaderLink
{
public:
    // The socket is bound to any free local port; the log takes the lines
    // of text commands over UDP.
    explicit CBootloaderLink(FirmwareLog log);
    CBootloaderLink(const CBootloaderLink&) = delete;
    CBootloaderLink& operator=(const CBootloaderLink&) = delete;

    // The serial connection of the serial path (not owned); none on the
    // network path.
    void SetSerialConnection(IConnection* connection) { m_serial = connection; }
    IConnection* SerialConnection() const { return m_serial; }
    CUdpSocket& Socket() { return m_socket; }

    // An application command and its exact reply on the serial connection:
    // written once, then up to tries + 1 reads, each after a pause of
    // milliseconds.
    bool SerialTextCommand(const QByteArray& command, const QByteArray& expected, int milliseconds, int tries);
    // The same as datagrams: up to tries sends to address and port, each
    // waiting milliseconds for the reply from there; every command sent and
    // every datagram received is logged.
    bool UdpTextCommand(const QByteArray& command, const QByteArray& expected, int milliseconds, int tries,
                        const QHostAddress& address, quint16 port);
    // A bootloader record on the serial connection: up to tries writes of the
    // same record, each read after pauses of pauseMs while bytes keep coming,
    // until the reply has arrived (a late reply to an earlier try counts).
    bool SerialRecordCommand(const QByteArray& record, const QByteArray& expected, int tries, int pauseMs);
    // A bootloader packet: up to tries sends of the same bytes, each waiting
    // timeoutMs for a matching reply from address and port.
    bool UdpCommand(const QByteArray& packet, const QByteArray& expected, int timeoutMs, int tries,
                    const QHostAddress& address, quint16 port);

private:
    struct Datagram
    {
        QByteArray bytes;
        QHostAddress sender;
        quint16 senderPort = 0;
    };
    static bool IsFrom(const Datagram& datagram, const QHostAddress& address, quint16 port);
    void DropPendingDatagrams();
    // The next datagram that arrives before the clock reaches timeoutMs.
    bool NextDatagram(const QElapsedTimer& clock, int timeoutMs, Datagram* datagram);
    void Log(const QString& line) const;

    FirmwareLog m_log;
    CUdpSocket m_socket;
    IConnection* m_serial = nullptr;
};

} // namespace lucor
