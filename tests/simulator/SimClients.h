#pragma once

// Scripted peers of the simulator: a line client over TCP or a terminal, and
// a UDP client, all blocking with time-outs.

#include "simulator/CSimulator.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace lucor::sim::test {

class CStreamClient
{
public:
    // None when the connection or the terminal cannot be opened.
    static std::unique_ptr<CStreamClient> ConnectTcp(const QString& address, quint16 port);
    static std::unique_ptr<CStreamClient> OpenTerminal(const QString& path);
    ~CStreamClient();

    bool Send(const QByteArray& bytes);
    // The bytes received until they contain marker (consumed up to the end
    // of the marker), or all that came within the time-out.
    QByteArray ReadUntil(const QByteArray& marker, int timeoutMs = 2000);
    // Everything received within the time.
    QByteArray ReadFor(int ms);
    // Waits for the peer to close; true when it did.
    bool WaitForClose(int timeoutMs = 2000);

    // Sends a command and reads the answer up to the line endLine.
    QList<QByteArray> Exchange(const QByteArray& command, const QByteArray& endLine, int timeoutMs = 2000);

    // Split at "\r", without the empty rest after the last one.
    static QList<QByteArray> Lines(const QByteArray& bytes);

private:
    explicit CStreamClient(int fd) : m_fd(fd) {}
    // Appends what arrives within timeoutMs to m_buffer; false at end of stream.
    bool Receive(int timeoutMs);

    int m_fd;
    QByteArray m_buffer;
};

class CDatagramClient
{
public:
    // Bound to a free port of the local address, broadcasts allowed.
    explicit CDatagramClient(const QString& localAddress);
    ~CDatagramClient();
    bool IsBound() const { return m_fd >= 0; }

    bool Send(const QString& address, quint16 port, const QByteArray& bytes);
    // Every datagram that arrives within the time.
    QList<ReceivedDatagram> Collect(int ms);

private:
    int m_fd = -1;
};

} // namespace lucor::sim::test
