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
    // True at once while the input is full: nothing more comes in until
    // some is read.
    bool WaitForReadyRead(double seconds) override;
    // While the input is full nothing more comes in: the time passes idle.
    bool WaitForMoreInput(qint64 held, double seconds) override;

    // The most input the socket holds: beyond it the peer waits, as TCP
    // makes it, until the library has taken some. Far above the longest
    // reply line, so a sound device never waits for it long.
    static constexpr qint64 INPUT_LIMIT = 64 * 1024;

protected:
    QByteArray ReadWaitingInput() override;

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
