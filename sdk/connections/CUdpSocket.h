#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QString>
#include <QUdpSocket>

#include <functional>
#include <string_view>
#include <vector>

namespace lucor {

class CDatagramBatch;

// A UDP socket whose broadcasts leave once through each local IPv4 address
// (loopback excepted), each from a free port of that address, and whose
// reads take the replies to those copies as if they came to this socket.
// Readers poll hasPendingDatagrams; they need no signals.
class CUdpSocket : public QUdpSocket
{
    Q_OBJECT

public:
    explicit CUdpSocket(QObject* parent = nullptr);
    ~CUdpSocket() override;

    // Connects to the host and port given to connectToHost before, waiting
    // up to 100 ms.
    bool open(OpenMode mode) override;
    void connectToHost(const QString& hostName, quint16 port, OpenMode mode = ReadWrite,
                       NetworkLayerProtocol protocol = AnyIPProtocol) override;
    void connectToHost(const QHostAddress& address, quint16 port, OpenMode mode = ReadWrite) override;

    // To QHostAddress::Broadcast: one copy through every per-interface
    // socket, the result of the last (0 when there is none). Any other
    // destination: through this socket itself.
    qint64 writeDatagram(const QByteArray& data, const QHostAddress& address, quint16 port);
    // Whether a datagram with bytes is pending. Empty ones are dropped on
    // the way, a bounded number each time, so that false may leave some of
    // them for the next call.
    bool hasPendingDatagrams();
    // The size of the datagram the next read takes, this socket's own first;
    // 0 when none is pending.
    qint64 pendingDatagramSize();
    // One datagram, with its real sender; 0 when none is pending.
    qint64 readDatagram(char* data, qint64 maxSize, QHostAddress* address = nullptr, quint16* port = nullptr);
    // Waits up to milliseconds until a datagram is pending here or at a
    // per-interface socket; true when one is (at once when one already is).
    bool WaitForDatagrams(int milliseconds);
    // Asks for receive buffers of this size, for this socket and every
    // per-interface one (after the bind); the system may grant less.
    void RequestReceiveBufferSize(int bytes);
    // The next datagram of any size, empty ones included, this socket's own
    // first, with its real sender; an invalid one when none is pending. For
    // readers that show what arrives rather than loop on sizes.
    QNetworkDatagram receiveDatagram();
    // Reads one batch of this socket and one of each per-interface socket,
    // so that a flood at one of them holds back none of the others, and
    // hands each datagram the batch keeps to take, with its sender's port;
    // false when none of them held anything.
    bool ReadDatagramBatches(CDatagramBatch& batch,
                             const std::function<void(std::string_view bytes, quint16 senderPort)>& take);
    // Waits up to milliseconds until this or a per-interface socket has
    // something to read, an empty datagram too; true when one has.
    bool WaitForReadable(int milliseconds) const;

public slots:
    void OnBroadcastReceive();
    // Each bind makes the per-interface sockets when it succeeds. The forms
    // without an address bind the IPv4 any-address, so that senders show as
    // IPv4 addresses.
    bool bind(const QHostAddress& address, quint16 port);
    bool bind(quint16 port = 0);
    bool bind(const QHostAddress& address, quint16 port, BindMode mode);
    bool bind(quint16 port, BindMode mode);
    void close() override;

private:
    void CreateBroadcastSockets();
    void DeleteBroadcastSockets();
    // Those of this socket and the per-interface ones that are bound.
    std::vector<qintptr> BoundDescriptors() const;

    QList<QUdpSocket*> m_broadcastSockets;
    // Whose datagram the next read takes: this socket or a per-interface one.
    QUdpSocket* m_pendingSocket = nullptr;
    QString m_hostName;
    quint16 m_hostPort = 0;
};

} // namespace lucor
