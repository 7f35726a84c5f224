#include "connections/CUdpSocket.h"

#include "api/LucorAssert.h"
#include "connections/CDatagramBatch.h"
#include "platform/SocketWait.h"

#include <QElapsedTimer>
#include <QNetworkInterface>

#include <vector>

namespace lucor {

namespace {

constexpr int OPEN_WAIT_MILLISECONDS = 100;

// A per-interface socket whose bind failed, or this socket before its bind.
bool IsBound(const QUdpSocket* socket)
{
    return socket->isValid();
}

// Empty datagrams dropped in one check at most: a peer that keeps sending
// them must not hold a reader past its time; the rest wait for the next check.
constexpr int MAX_EMPTY_DATAGRAMS_PER_CHECK = 64;

// An empty datagram keeps a socket reporting a pending datagram that a read
// of its size never takes; such datagrams carry nothing and are dropped.
// Calls the base functions, so it serves this socket too.
bool HasDatagram(QUdpSocket* socket)
{
    if (!IsBound(socket))
        return false;
    for (int dropped = 0; socket->hasPendingDatagrams(); ++dropped) {
        if (socket->pendingDatagramSize() > 0)
            return true;
        if (dropped == MAX_EMPTY_DATAGRAMS_PER_CHECK)
            return false;
        socket->readDatagram(nullptr, 0);
    }
    return false;
}

} // namespace

CUdpSocket::CUdpSocket(QObject* parent) : QUdpSocket(parent)
{
}

CUdpSocket::~CUdpSocket()
{
    DeleteBroadcastSockets();
}

bool CUdpSocket::bind(const QHostAddress& address, quint16 port)
{
    return bind(address, port, DefaultForPlatform);
}

bool CUdpSocket::bind(quint16 port)
{
    return bind(QHostAddress(QHostAddress::AnyIPv4), port, DefaultForPlatform);
}

bool CUdpSocket::bind(quint16 port, BindMode mode)
{
    return bind(QHostAddress(QHostAddress::AnyIPv4), port, mode);
}

bool CUdpSocket::bind(const QHostAddress& address, quint16 port, BindMode mode)
{
    const bool bound = QUdpSocket::bind(address, port, mode);
    if (bound)
        CreateBroadcastSockets();
    return bound;
}

void CUdpSocket::close()
{
    DeleteBroadcastSockets();
    QUdpSocket::close();
}

bool CUdpSocket::open(OpenMode mode)
{
    LUCOR_ASSERT(!m_hostName.isEmpty());
    LUCOR_ASSERT(m_hostPort != 0);
    connectToHost(m_hostName, m_hostPort, mode);
    return waitForConnected(OPEN_WAIT_MILLISECONDS);
}

void CUdpSocket::connectToHost(const QString& hostName, quint16 port, OpenMode mode, NetworkLayerProtocol protocol)
{
    m_hostName = hostName;
    m_hostPort = port;
    QUdpSocket::connectToHost(hostName, port, mode, protocol);
}

void CUdpSocket::connectToHost(const QHostAddress& address, quint16 port, OpenMode mode)
{
    m_hostName = address.toString();
    m_hostPort = port;
    QUdpSocket::connectToHost(address, port, mode);
}

qint64 CUdpSocket::writeDatagram(const QByteArray& data, const QHostAddress& address, quint16 port)
{
    if (address != QHostAddress::Broadcast)
        return QUdpSocket::writeDatagram(data, address, port);
    qint64 result = 0;
    for (QUdpSocket* socket : qAsConst(m_broadcastSockets)) {
        // Qt would bind an unbound socket to the any-address and send from
        // there; a socket without its own address sends nothing.
        result = IsBound(socket) ? socket->writeDatagram(data, QHostAddress(QHostAddress::Broadcast), port) : -1;
    }
    return result;
}

bool CUdpSocket::hasPendingDatagrams()
{
    if (HasDatagram(this))
        return true;
    for (QUdpSocket* socket : qAsConst(m_broadcastSockets)) {
        if (HasDatagram(socket))
            return true;
    }
    return false;
}

qint64 CUdpSocket::pendingDatagramSize()
{
    if (m_pendingSocket && HasDatagram(m_pendingSocket))
        return m_pendingSocket->pendingDatagramSize();
    m_pendingSocket = nullptr;
    if (HasDatagram(this))
        m_pendingSocket = this;
    for (int i = 0; !m_pendingSocket && i < m_broadcastSockets.size(); ++i) {
        if (HasDatagram(m_broadcastSockets[i]))
            m_pendingSocket = m_broadcastSockets[i];
    }
    return m_pendingSocket ? m_pendingSocket->pendingDatagramSize() : 0;
}

qint64 CUdpSocket::readDatagram(char* data, qint64 maxSize, QHostAddress* address, quint16* port)
{
    if (pendingDatagramSize() == 0)
        return 0;
    LUCOR_ASSERT(m_pendingSocket != nullptr);
    QUdpSocket* socket = m_pendingSocket;
    m_pendingSocket = nullptr;
    return socket->readDatagram(data, maxSize, address, port);
}

std::vector<qintptr> CUdpSocket::BoundDescriptors() const
{
    std::vector<qintptr> descriptors;
    if (IsBound(this))
        descriptors.push_back(socketDescriptor());
    for (const QUdpSocket* socket : qAsConst(m_broadcastSockets)) {
        if (IsBound(socket))
            descriptors.push_back(socket->socketDescriptor());
    }
    return descriptors;
}

bool CUdpSocket::WaitForDatagrams(int milliseconds)
{
    const std::vector<qintptr> descriptors = BoundDescriptors();
    QElapsedTimer clock;
    clock.start();
    // Readable may also mean an empty datagram, which carries nothing: then
    // the wait goes on.
    while (!hasPendingDatagrams()) {
        const qint64 left = milliseconds - clock.elapsed();
        if (left <= 0 || !WaitUntilReadable(descriptors, static_cast<int>(left)))
            return hasPendingDatagrams();
    }
    return true;
}

bool CUdpSocket::WaitForReadable(int milliseconds) const
{
    return WaitUntilReadable(BoundDescriptors(), milliseconds);
}

bool CUdpSocket::ReadDatagramBatches(CDatagramBatch& batch,
                                     const std::function<void(std::string_view bytes, quint16 senderPort)>& take)
{
    // The batches read past whatever a single read had chosen.
    m_pendingSocket = nullptr;
    bool read = false;
    for (qintptr descriptor : BoundDescriptors()) {
        if (!batch.Read(descriptor))
            continue;
        read = true;
        for (int i = 0; i < batch.Count(); ++i)
            take(batch.Bytes(i), batch.SenderPort(i));
    }
    return read;
}

void CUdpSocket::RequestReceiveBufferSize(int bytes)
{
    if (IsBound(this))
        setSocketOption(ReceiveBufferSizeSocketOption, bytes);
    for (QUdpSocket* socket : qAsConst(m_broadcastSockets)) {
        if (IsBound(socket))
            socket->setSocketOption(ReceiveBufferSizeSocketOption, bytes);
    }
}

QNetworkDatagram CUdpSocket::receiveDatagram()
{
    m_pendingSocket = nullptr;
    if (IsBound(this) && QUdpSocket::hasPendingDatagrams())
        return QUdpSocket::receiveDatagram();
    for (QUdpSocket* socket : qAsConst(m_broadcastSockets)) {
        if (IsBound(socket) && socket->hasPendingDatagrams())
            return socket->receiveDatagram();
    }
    return QNetworkDatagram();
}

void CUdpSocket::OnBroadcastReceive()
{
    emit readyRead();
}

void CUdpSocket::CreateBroadcastSockets()
{
    LUCOR_ASSERT(m_broadcastSockets.size() == 0);
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces) {
        const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            const QHostAddress address = entry.ip();
            if (address == QHostAddress::LocalHost || address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            bool known = false;
            for (const QUdpSocket* socket : qAsConst(m_broadcastSockets))
                known = known || socket->localAddress() == address;
            if (known)
                continue;
            // A socket whose bind fails stays listed; it sends and receives nothing.
            QUdpSocket* socket = new QUdpSocket(nullptr);
            connect(socket, &QIODevice::readyRead, this, &CUdpSocket::OnBroadcastReceive);
            m_broadcastSockets.append(socket);
            socket->bind(address, 0);
        }
    }
}

void CUdpSocket::DeleteBroadcastSockets()
{
    while (!m_broadcastSockets.isEmpty())
        delete m_broadcastSockets.takeFirst();
    // The chosen socket may have been one of them.
    m_pendingSocket = nullptr;
}

} // namespace lucor
