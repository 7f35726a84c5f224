#include "connections/CTcpSocket.h"

#include "platform/Sleep.h"
#include "platform/TimeCounts.h"

namespace lucor {

CTcpSocket::CTcpSocket(const QHostAddress& address, quint16 port)
    : QObject(nullptr), CConnectionBase(&m_socket), m_address(address), m_port(port)
{
    // Unbounded, the socket would take in all a flooding peer sends.
    m_socket.setReadBufferSize(INPUT_LIMIT);
    connect(&m_socket, &QAbstractSocket::stateChanged, this, &CTcpSocket::OnStateChanges);
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, &CTcpSocket::OnError);
}

CTcpSocket::~CTcpSocket() = default;

bool CTcpSocket::Open(double seconds)
{
    if (IsOpen())
        return true;
    m_socket.connectToHost(m_address, m_port, QIODevice::ReadWrite);
    if (!m_socket.waitForConnected(MillisecondsOf(seconds)))
        return false;
    StartAfresh();
    // The commands are short and the device answers few of them: held back
    // until the one before is acknowledged, a parameter write would stall
    // for the peer's delayed acknowledgement (some 40 ms).
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

bool CTcpSocket::Close(double seconds)
{
    m_socket.disconnectFromHost();
    // A peer that does not take the rest of the output would keep the
    // socket closing, and every later Open would fail.
    if (m_socket.state() != QAbstractSocket::UnconnectedState && !m_socket.waitForDisconnected(MillisecondsOf(seconds)))
        m_socket.abort();
    return m_socket.state() == QAbstractSocket::UnconnectedState;
}

bool CTcpSocket::IsOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

// Qt's own wait would spin until its time is up.
bool CTcpSocket::WaitForReadyRead(double seconds)
{
    if (m_socket.bytesAvailable() >= INPUT_LIMIT)
        return true;
    return CConnectionBase::WaitForReadyRead(seconds);
}

bool CTcpSocket::WaitForMoreInput(qint64 held, double seconds)
{
    if (m_socket.bytesAvailable() >= INPUT_LIMIT && m_socket.bytesAvailable() <= held) {
        SleepMilliseconds(MillisecondsOf(seconds));
        return false;
    }
    return CConnectionBase::WaitForMoreInput(held, seconds);
}

// Qt holds only what it took from the kernel when it last looked; what came
// since waits there and would be taken for the answer to what is sent next.
// Taken up to the input limit, as one read would hold it.
QByteArray CTcpSocket::ReadWaitingInput()
{
    QByteArray bytes = m_socket.read(m_socket.bytesAvailable());
    if (bytes.size() < INPUT_LIMIT && IsOpen() && m_socket.waitForReadyRead(0))
        bytes += m_socket.read(INPUT_LIMIT - bytes.size());
    return bytes;
}

bool CTcpSocket::Flush()
{
    return m_socket.flush();
}

void CTcpSocket::OnStateChanges(QAbstractSocket::SocketState)
{
}

void CTcpSocket::OnError(QAbstractSocket::SocketError)
{
}

} // namespace lucor
