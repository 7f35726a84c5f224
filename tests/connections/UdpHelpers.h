#pragma once

// Listening to what a CUdpSocket sends, inside the private network namespace.
#include "CoreApplication.h"
#include "TimeBounds.h"

#include "connections/CUdpSocket.h"

#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace lucor::test {

struct Datagram
{
    QByteArray data;
    QHostAddress sender;
    quint16 senderPort;
};

// Everything that arrives within the time.
inline QList<Datagram> Collect(QUdpSocket& socket, int milliseconds)
{
    QList<Datagram> got;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        if (!socket.hasPendingDatagrams()) {
            QThread::msleep(5);
            continue;
        }
        Datagram d;
        d.data.resize(static_cast<int>(qMax<qint64>(socket.pendingDatagramSize(), 0)));
        socket.readDatagram(d.data.data(), d.data.size(), &d.sender, &d.senderPort);
        got.append(d);
    }
    return got;
}

// The source ports each local address sent a broadcast from.
inline QMap<QString, QSet<quint16>> BroadcastSources(CUdpSocket& socket, QUdpSocket& listener, qint64* result = nullptr)
{
    const qint64 sent = socket.writeDatagram("Norvake#D", QHostAddress(QHostAddress::Broadcast), listener.localPort());
    if (result)
        *result = sent;
    QMap<QString, QSet<quint16>> sources;
    for (const Datagram& d : Collect(listener, 300))
        sources[d.sender.toString()].insert(d.senderPort);
    return sources;
}

// Waits until the socket holds a datagram, up to a second (scaled).
inline bool WaitForDatagram(CUdpSocket& socket)
{
    QElapsedTimer clock;
    clock.start();
    while (!socket.hasPendingDatagrams() && clock.elapsed() < ScaledMs(1000))
        QThread::msleep(5);
    return socket.hasPendingDatagrams();
}

class UdpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        ASSERT_TRUE(listener.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    }

    QUdpSocket listener;
};

} // namespace lucor::test
