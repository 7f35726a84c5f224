#pragma once

#include "connections/CConnectionBase.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>

namespace lucor {

// The TCP connection to a network controller; the address is fixed at
// construction, and nothing is sent before Open.
class CTcpSocket : public QObject, public CConnectionBase
{
    Q_OBJECT

public:
    CTcpSocket(const QHostAddress& address, quint16 port);
    ~CTcpSocket() override;

    bool Open(double seconds) override;
    bool Close(double seconds) override;
    bool IsOpen() const override;
    bool Flush() override;

public slots:
    // Connection points only: errors show as failed opens, short reads and
    // failed waits.
    void OnStateChanges(QAbstractSocket::SocketState state);
    void OnError(QAbstractSocket::SocketError error);

private:
    QHostAddress m_address;
    quint16 m_port;
    QTcpSocket m_socket;
};

} // namespace lucor
