#include "CBootloaderLink.h"

#include "BootloaderMessages.h"

#include "connections/ByteText.h"
#include "connections/IConnection.h"
#include "platform/Sleep.h"

#include <QNetworkDatagram>

namespace lucor {

namespace {

const double OPEN_WAIT = 0.5;
const double TEXT_REPLY_WAIT = 0.5;
const double RECORD_REPLY_WAIT = 0.1;
// A reply is 19 bytes; a line that keeps sending more ends the try.
const int MAX_RECORD_REPLY_BYTES = 4096;
const int DATAGRAM_POLL_MILLISECONDS = 1;
// More than the receive buffers hold of the smallest datagrams, so
// that all that waited before an exchange goes, while a peer that keeps
// sending cannot hold the exchange there.
const int MAX_DROPPED_DATAGRAMS = 2048;

} // namespace

CBootloaderLink::CBootloaderLink(FirmwareLog log) : m_log(std::move(log))
{
    m_socket.bind(0);
}

void CBootloaderLink::Log(const QString& line) const
{
    if (m_log)
        m_log(line);
}

bool CBootloaderLink::SerialTextCommand(const QByteArray& command, const QByteArray& expected, int milliseconds,
                                        int tries)
{
    if (!m_serial || m_serial->Write(command) != command.size())
        return false;
    for (int cycle = 0; cycle <= tries; ++cycle) {
        SleepMilliseconds(milliseconds);
        const qint64 waiting = m_serial->BytesAvailable();
        if (m_serial->WaitForReadyRead(TEXT_REPLY_WAIT) && waiting > 0 &&
            BytesToText(m_serial->Read(waiting)) == BytesToText(expected))
            return true;
    }
    return false;
}

bool CBootloaderLink::UdpTextCommand(const QByteArray& command, const QByteArray& expected, int milliseconds, int tries,
                                     const QHostAddress& address, quint16 port)
{
    DropPendingDatagrams();
    for (int attempt = 0; attempt < tries; ++attempt) {
        Log("Sending command = " + BytesToText(command));
        m_socket.writeDatagram(command, address, port);
        QElapsedTimer clock;
        clock.start();
        Datagram datagram;
        while (NextDatagram(clock, milliseconds, &datagram)) {
            const QString text = BytesToText(datagram.bytes);
            Log("Received message = " + text);
            if (text == BytesToText(expected) && IsFrom(datagram, address, port))
                return true;
        }
    }
    return false;
}

bool CBootloaderLink::SerialRecordCommand(const QByteArray& record, const QByteArray& expected, int tries, int pauseMs)
{
    if (!m_serial || !m_serial->Open(OPEN_WAIT))
        return false;
    // Every try sends the same record, so a reply to an earlier one, come
    // late, is as good as its own.
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (m_serial->Write(record) != record.size())
            continue;
        QByteArray received;
        for (;;) {
            SleepMilliseconds(pauseMs);
            const qint64 waiting = m_serial->BytesAvailable();
            const bool ready = m_serial->WaitForReadyRead(RECORD_REPLY_WAIT);
            if (waiting <= 0 || !ready)
                break;
            received += m_serial->Read(waiting);
            if (received.contains(expected))
                return true;
            if (received.size() > MAX_RECORD_REPLY_BYTES)
                break;
        }
    }
    return false;
}

bool CBootloaderLink::UdpCommand(const QByteArray& packet, const QByteArray& expected, int timeoutMs, int tries,
                                 const QHostAddress& address, quint16 port)
{
    DropPendingDatagrams();
    for (int attempt = 0; attempt < tries; ++attempt) {
        m_socket.writeDatagram(packet, address, port);
        QElapsedTimer clock;
        clock.start();
        Datagram datagram;
        while (NextDatagram(clock, timeoutMs, &datagram)) {
            if (MatchPacketReply(datagram.bytes, expected) && IsFrom(datagram, address, port))
                return true;
        }
    }
    return false;
}

bool CBootloaderLink::IsFrom(const Datagram& datagram, const QHostAddress& address, quint16 port)
{
    return datagram.sender.isEqual(address, QHostAddress::ConvertV4MappedToIPv4) && datagram.senderPort == port;
}

void CBootloaderLink::DropPendingDatagrams()
{
    // Empty datagrams too: an answer waiting behind them would otherwise be
    // taken for the next command's.
    for (int dropped = 0; dropped < MAX_DROPPED_DATAGRAMS; ++dropped) {
        if (!m_socket.receiveDatagram().isValid())
            return;
    }
}

bool CBootloaderLink::NextDatagram(const QElapsedTimer& clock, int timeoutMs, Datagram* datagram)
{
    // The clock is read first, so that a flood of datagrams cannot hold the
    // exchange beyond its time.
    for (;;) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        if (m_socket.hasPendingDatagrams())
            break;
        SleepMilliseconds(DATAGRAM_POLL_MILLISECONDS);
    }
    datagram->bytes.resize(int(qMax<qint64>(m_socket.pendingDatagramSize(), 0)));
    const qint64 got =
        m_socket.readDatagram(datagram->bytes.data(), datagram->bytes.size(), &datagram->sender, &datagram->senderPort);
    datagram->bytes.resize(int(qMax<qint64>(got, 0)));
    return true;
}

} // namespace lucor
