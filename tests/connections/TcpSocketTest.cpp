// The TCP connection against a server on 127.0.0.1.
#include "CoreApplication.h"
#include "TimeBounds.h"

#include "api/CLucorAPI.h"
#include "connections/CTcpSocket.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>

using namespace lucor;
using lucor::test::ScaledMs;

namespace {

class TcpSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::EnsureCoreApplication();
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        connection = std::make_unique<CTcpSocket>(QHostAddress::LocalHost, server.serverPort());
    }

    // The server's side of the connection just opened.
    QTcpSocket* Accept()
    {
        if (!server.waitForNewConnection(2000))
            return nullptr;
        return server.nextPendingConnection();
    }

    QTcpServer server;
    std::unique_ptr<CTcpSocket> connection;
};

} // namespace

TEST_F(TcpSocketTest, OpensExchangesAndCloses)
{
    EXPECT_FALSE(connection->IsOpen());
    ASSERT_TRUE(connection->Open(2.0));
    EXPECT_TRUE(connection->IsOpen());
    QTcpSocket* peer = Accept();
    ASSERT_NE(peer, nullptr);

    EXPECT_EQ(connection->Write("RA\r"), 3);
    ASSERT_TRUE(peer->waitForReadyRead(2000));
    EXPECT_EQ(peer->readAll(), QByteArray("RA\r"));

    peer->write("A!\rP#1");
    ASSERT_TRUE(peer->waitForBytesWritten(2000));
    ASSERT_TRUE(connection->WaitForReadyRead(2.0));
    QString line;
    EXPECT_TRUE(CLucorAPI::ReadUntil(connection.get(), line, "\r\n"));
    EXPECT_EQ(line, "A!\r");
    EXPECT_EQ(connection->Peek(10), QByteArray("P#1"));
    EXPECT_EQ(connection->BytesAvailable(), 3);

    connection->Close(1.0);
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_TRUE(connection->Open(2.0));
    EXPECT_NE(Accept(), nullptr);
}

// A line cut on one connection is no part of the next one's input.
TEST_F(TcpSocketTest, ANewConnectionCutsNoLineOfTheOldOne)
{
    ASSERT_TRUE(connection->Open(2.0));
    QTcpSocket* peer = Accept();
    ASSERT_NE(peer, nullptr);
    peer->write(QByteArray(1024, 'x'));
    ASSERT_TRUE(peer->waitForBytesWritten(2000));
    QElapsedTimer clock;
    clock.start();
    while (connection->BytesAvailable() < 1024 && clock.elapsed() < ScaledMs(2000))
        connection->WaitForReadyRead(0.02);
    QString line;
    EXPECT_FALSE(CLucorAPI::ReadUntil(connection.get(), line, "\r"));
    ASSERT_FALSE(connection->CutLineEnds().isEmpty());

    connection->Close(1.0);
    ASSERT_TRUE(connection->Open(2.0));
    peer = Accept();
    ASSERT_NE(peer, nullptr);
    peer->write("A!\r");
    ASSERT_TRUE(peer->waitForBytesWritten(2000));
    ASSERT_TRUE(connection->WaitForReadyRead(2.0));
    EXPECT_TRUE(CLucorAPI::ReadUntil(connection.get(), line, "\r"));
    EXPECT_EQ(line, "A!\r");
}

namespace {

// The option of this process's TCP socket that connects from localPort to
// the server's port; -1 when there is none.
int NoDelayOfSocketFrom(quint16 localPort, quint16 serverPort)
{
    for (int fd = 0; fd < 1024; ++fd) {
        sockaddr_in own{};
        sockaddr_in peer{};
        socklen_t size = sizeof own;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&own), &size) != 0 || own.sin_family != AF_INET)
            continue;
        size = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
            continue;
        if (ntohs(own.sin_port) != localPort || ntohs(peer.sin_port) != serverPort)
            continue;
        int value = 0;
        size = sizeof value;
        return getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &size) == 0 ? value : -1;
    }
    return -1;
}

} // namespace

// Short commands go out at once: held back until the peer acknowledges the
// one before, a parameter write would wait for its delayed acknowledgement.
TEST_F(TcpSocketTest, CommandsAreNotHeldBack)
{
    ASSERT_TRUE(connection->Open(2.0));
    QTcpSocket* peer = Accept();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(NoDelayOfSocketFrom(peer->peerPort(), server.serverPort()), 1);
}

TEST_F(TcpSocketTest, RefusedOpenFailsAndClosedConnectionReadsNothing)
{
    const quint16 port = server.serverPort();
    server.close();
    CTcpSocket refused(QHostAddress::LocalHost, port);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(refused.Open(10.0));
    EXPECT_LT(clock.elapsed(), ScaledMs(1500)) << "refused at once, not after the open's time";
    EXPECT_FALSE(refused.IsOpen());
    EXPECT_EQ(refused.Write("+\r"), -1);
    EXPECT_TRUE(refused.Read(10).isEmpty());
    EXPECT_EQ(refused.BytesAvailable(), 0);
    EXPECT_FALSE(refused.WaitForReadyRead(0.0));
}

TEST_F(TcpSocketTest, CloseEndsEvenWhenThePeerTakesNothing)
{
    ASSERT_TRUE(connection->Open(2.0));
    ASSERT_NE(Accept(), nullptr);
    // More than the kernel buffers take while the peer reads nothing.
    connection->Write(QByteArray(64 << 20, 'x'));
    connection->Close(0.05);
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_TRUE(connection->Open(2.0));
}

// Once the peer's close has been read the connection is no longer open; what
// came before the close is still there, and an exchange ends at once.
TEST_F(TcpSocketTest, APeerCloseEndsTheConnection)
{
    ASSERT_TRUE(connection->Open(2.0));
    QTcpSocket* peer = Accept();
    ASSERT_NE(peer, nullptr);
    peer->write("A!\r");
    peer->disconnectFromHost();
    ASSERT_TRUE(peer->state() == QAbstractSocket::UnconnectedState || peer->waitForDisconnected(2000));

    QString line;
    QElapsedTimer clock;
    clock.start();
    while (!CLucorAPI::ReadUntil(connection.get(), line, "\r") && clock.elapsed() < ScaledMs(2000))
        connection->WaitForReadyRead(0.02);
    EXPECT_EQ(line, "A!\r");
    connection->WaitForReadyRead(0.1);
    EXPECT_FALSE(connection->IsOpen());
    clock.restart();
    EXPECT_FALSE(CLucorAPI::SendAndWait(50, 0.1, connection.get(), "+\r", "+"));
    EXPECT_LT(clock.elapsed(), ScaledMs(500)) << "not 50 attempts of 0.1 s";
    EXPECT_TRUE(connection->Open(2.0)) << "a new connection";
}

// A device on its own thread: answers "+\r" with "+".
TEST(TcpExchangeTest, SendAndWaitAgainstADevice)
{
    test::EnsureCoreApplication();
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    std::thread device([listener] {
        const int peer = accept(listener, nullptr, nullptr);
        QByteArray got;
        char buffer[64];
        while (!got.contains("+\r")) {
            const ssize_t n = read(peer, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            got.append(buffer, static_cast<int>(n));
        }
        (void)!write(peer, "+", 1);
        usleep(200000);
        close(peer);
    });

    CTcpSocket connection(QHostAddress::LocalHost, ntohs(address.sin_port));
    ASSERT_TRUE(connection.Open(2.0));
    EXPECT_TRUE(CLucorAPI::SendAndWait(10, 0.1, &connection, "+\r", "+"));
    EXPECT_EQ(connection.ReadAll(), QByteArray("+"));
    device.join();
    close(listener);
}

// A peer that sends more than the connection holds: the input stops at its
// limit, a wait on the full input says at once that data is there, and a
// wait for more than it holds takes its time.
TEST_F(TcpSocketTest, InputStopsAtItsLimitAndAFullInputIsReadableAtOnce)
{
    ASSERT_TRUE(connection->Open(2.0));
    QTcpSocket* peer = Accept();
    ASSERT_NE(peer, nullptr);
    peer->write(QByteArray(4 * CTcpSocket::INPUT_LIMIT, 'Z'));
    peer->flush();

    QElapsedTimer clock;
    clock.start();
    while (connection->BytesAvailable() < CTcpSocket::INPUT_LIMIT && clock.elapsed() < ScaledMs(2000)) {
        connection->WaitForReadyRead(0.02);
        peer->waitForBytesWritten(0);
    }
    EXPECT_EQ(connection->BytesAvailable(), CTcpSocket::INPUT_LIMIT);

    clock.start();
    EXPECT_TRUE(connection->WaitForReadyRead(2.0));
    EXPECT_LT(clock.elapsed(), ScaledMs(200)) << "no wait for what cannot come in";
    EXPECT_EQ(connection->BytesAvailable(), CTcpSocket::INPUT_LIMIT);
    clock.start();
    EXPECT_TRUE(connection->WaitForMoreInput(CTcpSocket::INPUT_LIMIT - 1, 2.0));
    EXPECT_LT(clock.elapsed(), ScaledMs(200)) << "more than that is there";
    // A caller that waits for more than it holds would poll the full input.
    clock.start();
    EXPECT_FALSE(connection->WaitForMoreInput(CTcpSocket::INPUT_LIMIT, 0.2));
    EXPECT_GE(clock.elapsed(), 200) << "more cannot come in: the time passes";

    EXPECT_EQ(connection->ReadAll().size(), CTcpSocket::INPUT_LIMIT);
    peer->waitForBytesWritten(0);
    EXPECT_TRUE(connection->WaitForReadyRead(2.0)) << "the rest comes once it has room";
}
