// The broadcast UDP socket with two veth pairs: the addresses 10.231.0.1,
// 10.231.0.2, 10.231.1.1 and 10.231.1.2 besides loopback.
#include "UdpHelpers.h"

#include "connections/CDatagramBatch.h"

#include <QCoreApplication>
#include <QNetworkDatagram>

#include <thread>
#include <utility>

#include <gtest/gtest.h>

using namespace lucor;
using namespace lucor::test;

namespace {

// The four veth addresses in the order a QMap sorts its string keys, so sources.keys() compares to
// this list directly.
const QStringList LOCAL_ADDRESSES{"10.231.0.1", "10.231.0.2", "10.231.1.1", "10.231.1.2"};

class UdpSocketTest : public UdpTest
{
protected:
    void SetUp() override
    {
        UdpTest::SetUp();
        ASSERT_TRUE(socket.bind(0));
        // Every test starts after one broadcast: sources maps each sender address to the source
        // ports the listener saw, which is how the per-interface sockets' ports are found, and
        // broadcastResult keeps what writeDatagram returned.
        sources = BroadcastSources(socket, listener, &broadcastResult);
    }

    // The port of the per-interface socket of a local address.
    quint16 InterfacePort(const QString& address) const
    {
        // QMap::value gives an empty set for an address that sent nothing, and the port is then 0;
        // otherwise any port of the set is taken.
        return sources.value(address).isEmpty() ? 0 : *sources.value(address).begin();
    }

    // A datagram from a socket of its own bound to a local address.
    void SendFrom(const QString& from, const QByteArray& data, const QString& to, quint16 port)
    {
        // Binding the sender to a local address makes the datagram leave from that veth end with a
        // known sender; its port is kept in senderPort for later checks.
        QUdpSocket sender;
        ASSERT_TRUE(sender.bind(QHostAddress(from), 0));
        senderPort = sender.localPort();
        ASSERT_EQ(sender.writeDatagram(data, QHostAddress(to), port), data.size());
    }

    CUdpSocket socket;
    QMap<QString, QSet<quint16>> sources;
    qint64 broadcastResult = 0;
    quint16 senderPort = 0;
};

} // namespace

TEST_F(UdpSocketTest, ABroadcastLeavesOnceThroughEveryLocalAddress)
{
    // The broadcast reports 9, the length of "Norvake#D", once and not once per interface.
    EXPECT_EQ(broadcastResult, 9);
    EXPECT_EQ(QStringList(sources.keys()), LOCAL_ADDRESSES);
    for (const QString& address : LOCAL_ADDRESSES) {
        ASSERT_EQ(sources.value(address).size(), 1) << address.toStdString();
        // Each copy leaves from a per-interface socket, none from the bound socket's own port.
        EXPECT_NE(InterfacePort(address), socket.localPort());
    }
}

TEST_F(UdpSocketTest, AUnicastGoesThroughTheSocketItself)
{
    // A unicast is sent by the bound socket itself, so the listener on AnyIPv4 sees
    // socket.localPort() as its source port.
    EXPECT_EQ(socket.writeDatagram("RV", QHostAddress("10.231.1.2"), listener.localPort()), 2);
    const QList<Datagram> got = Collect(listener, 200);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].senderPort, socket.localPort());
    EXPECT_EQ(got[0].data, QByteArray("RV"));
}

// A reader sized by pendingDatagramSize takes each datagram that reached
// the socket or a per-interface one once, whole, with its real sender,
// whichever socket it came to first.
TEST_F(UdpSocketTest, EachDatagramIsReadOnceWholeWithItsRealSender)
{
    // One datagram goes to a per-interface socket and one to the socket's own port, from different
    // veth peers, so the reads must merge both sources.
    SendFrom("10.231.1.2", "reply to the broadcast", "10.231.1.1", InterfacePort("10.231.1.1"));
    const quint16 replyPort = senderPort;
    SendFrom("10.231.0.2", "own", "10.231.0.1", socket.localPort());
    const quint16 ownPort = senderPort;
    QThread::msleep(50);

    QSet<QString> read;
    // The cap of 10 reads ends the loop even if hasPendingDatagrams kept reporting data.
    while (socket.hasPendingDatagrams() && read.size() < 10) {
        // The buffer is sized from pendingDatagramSize, so a size that disagrees with the datagram
        // read shows in the check below.
        QByteArray data(static_cast<int>(socket.pendingDatagramSize()), '\0');
        QHostAddress from;
        quint16 port = 0;
        const qint64 got = socket.readDatagram(data.data(), data.size(), &from, &port);
        EXPECT_EQ(got, data.size()) << data.constData();
        // Compares equal to the IPv4 address, not as ::ffff:10.231.0.2.
        read.insert(QString("%1 from %2:%3").arg(QString(data), from.toString()).arg(port));
        EXPECT_TRUE(from == QHostAddress("10.231.0.2") || from == QHostAddress("10.231.1.2")) << qPrintable(from.toString());
    }
    // Each entry joins payload, sender address and sender port, so all three are checked together.
    EXPECT_EQ(read, QSet<QString>({QString("reply to the broadcast from 10.231.1.2:%1").arg(replyPort),
                                   QString("own from 10.231.0.2:%1").arg(ownPort)}));

    // Once both are read, all three reads report nothing: no pending flag, size 0 and a read of 0
    // bytes.
    EXPECT_FALSE(socket.hasPendingDatagrams());
    EXPECT_EQ(socket.pendingDatagramSize(), 0);
    char buffer[64];
    EXPECT_EQ(socket.readDatagram(buffer, sizeof(buffer)), 0);
}

// The size given is that of the datagram the next read takes, even when
// another one comes to the socket in between: a buffer of that size holds it.
TEST_F(UdpSocketTest, TheSizeGivenIsThatOfTheNextRead)
{
    // The socket itself and a per-interface one, each reached from its veth peer.
    struct Target
    {
        const char* from;
        const char* to;
        quint16 port;
    };
    const Target own{"10.231.0.2", "10.231.0.1", socket.localPort()};
    const Target perInterface{"10.231.1.2", "10.231.1.1", InterfacePort("10.231.1.1")};
    // Both orders run, the socket itself first and then a per-interface one, and then the reverse,
    // so the size must follow whichever socket got the earlier datagram.
    for (const auto& [first, second] : {std::pair(own, perInterface), std::pair(perInterface, own)}) {
        SendFrom(first.from, "first of two", first.to, first.port);
        ASSERT_TRUE(WaitForDatagram(socket)) << first.to;
        const qint64 size = socket.pendingDatagramSize();
        // 12 is the length of "first of two".
        ASSERT_EQ(size, 12) << first.to;
        SendFrom(second.from, "second", second.to, second.port);
        // The pause lets the second datagram arrive before the read, so the size taken above must
        // still describe the first one.
        QThread::msleep(50);

        QByteArray data(static_cast<int>(size), '\0');
        EXPECT_EQ(socket.readDatagram(data.data(), data.size()), size) << first.to;
        EXPECT_EQ(data, QByteArray("first of two")) << first.to;
        // The buffer is resized to the size given now, 6 for "second".
        data.resize(static_cast<int>(socket.pendingDatagramSize()));
        EXPECT_EQ(socket.readDatagram(data.data(), data.size()), 6) << first.to;
        EXPECT_EQ(data, QByteArray("second")) << first.to;
        EXPECT_FALSE(socket.hasPendingDatagrams()) << first.to;
    }
}

TEST_F(UdpSocketTest, EmptyDatagramsAreDroppedSoReadLoopsEnd)
{
    SendFrom("10.231.0.2", QByteArray(), "10.231.0.1", socket.localPort());
    SendFrom("10.231.1.2", QByteArray(), "10.231.1.1", InterfacePort("10.231.1.1"));
    QThread::msleep(50);
    // Empty datagrams alone leave nothing pending and a size of 0, so a loop on
    // hasPendingDatagrams does not spin on them.
    EXPECT_FALSE(socket.hasPendingDatagrams());
    EXPECT_EQ(socket.pendingDatagramSize(), 0);

    SendFrom("10.231.0.2", QByteArray(), "10.231.0.1", socket.localPort());
    SendFrom("10.231.1.2", QByteArray(), "10.231.1.1", InterfacePort("10.231.1.1"));
    // One datagram with data after two empty ones; the loop must read exactly this one.
    SendFrom("10.231.1.2", "VV#Norvake", "10.231.1.1", InterfacePort("10.231.1.1"));
    ASSERT_TRUE(WaitForDatagram(socket));
    QList<QByteArray> read;
    while (socket.hasPendingDatagrams() && read.size() < 10) {
        QByteArray data(static_cast<int>(socket.pendingDatagramSize()), '\0');
        socket.readDatagram(data.data(), data.size());
        read.append(data);
    }
    EXPECT_EQ(read, QList<QByteArray>{"VV#Norvake"});
}

// The wait ends as soon as a datagram reaches any of the sockets, goes on
// past empty ones, and with nothing ends at its time.
TEST_F(UdpSocketTest, AWaitEndsWhenADatagramArrivesAnywhereOrAtItsTime)
{
    QElapsedTimer clock;
    clock.start();
    // With nothing sent, the wait lasts at least its 100 ms and ends within the scaled bound.
    EXPECT_FALSE(socket.WaitForDatagrams(100));
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_LT(clock.elapsed(), ScaledMs(600));

    // An empty datagram does not end the wait early.
    SendFrom("10.231.0.2", QByteArray(), "10.231.0.1", socket.localPort());
    clock.restart();
    EXPECT_FALSE(socket.WaitForDatagrams(100));
    EXPECT_GE(clock.elapsed(), 100);

    const quint16 interfacePort = InterfacePort("10.231.1.1");
    // The thread sends to a per-interface socket 50 ms after starting, so the wait, already
    // running, must notice a socket other than the bound one.
    std::thread sender([interfacePort] {
        QThread::msleep(50);
        QUdpSocket from;
        from.bind(QHostAddress("10.231.1.2"), 0);
        from.writeDatagram("VV#Norvake", QHostAddress("10.231.1.1"), interfacePort);
    });
    clock.restart();
    const bool arrived = socket.WaitForDatagrams(ScaledMs(5000));
    const qint64 waited = clock.elapsed();
    sender.join();
    ASSERT_TRUE(arrived);
    // At least 40 ms shows the wait began before the datagram came and ended when it arrived.
    EXPECT_GE(waited, 40);
    EXPECT_LT(waited, ScaledMs(1000));
    // 10 is the length of "VV#Norvake".
    EXPECT_EQ(socket.pendingDatagramSize(), 10);
    clock.restart();
    // A datagram already pending ends the wait at once.
    EXPECT_TRUE(socket.WaitForDatagrams(1000)) << "a datagram already there";
    EXPECT_LT(clock.elapsed(), ScaledMs(200));
}

// A flood at the socket itself, beyond one batch, holds back no datagram of
// a per-interface socket: each read takes a batch of every socket. Empty
// datagrams and those longer than the batch keeps are dropped as read.
TEST_F(UdpSocketTest, BatchesReadEverySocketAndDropWhatTheyCannotKeep)
{
    constexpr int kLongest = 1472;
    constexpr int kBatch = 64;
    // kFlood is 136: two full batches of 64 and 8 more.
    constexpr int kFlood = 2 * kBatch + 8;
    QUdpSocket flood;
    ASSERT_TRUE(flood.bind(QHostAddress("10.231.0.2"), 0));
    for (int n = 0; n < kFlood; ++n)
        ASSERT_EQ(flood.writeDatagram("x", 1, QHostAddress("10.231.0.1"), socket.localPort()), 1);
    // An empty datagram and one of 1473 bytes, one byte over what a batch keeps, both dropped when
    // read; after them one of exactly 1472 that must be kept.
    for (const QByteArray& dropped : {QByteArray(), QByteArray(kLongest + 1, 'L')})
        ASSERT_EQ(flood.writeDatagram(dropped, QHostAddress("10.231.0.1"), socket.localPort()), dropped.size());
    ASSERT_EQ(flood.writeDatagram(QByteArray(kLongest, 'K'), QHostAddress("10.231.0.1"), socket.localPort()),
              kLongest);
    // The per-interface datagram is sent after the whole flood, so a reader that drained the bound
    // socket first would reach it only after 137 datagrams.
    SendFrom("10.231.1.2", "answer", "10.231.1.1", InterfacePort("10.231.1.1"));
    ASSERT_TRUE(socket.WaitForReadable(ScaledMs(1000)));
    QThread::msleep(50);

    // The batch keeps up to kBatch datagrams of at most kLongest bytes each.
    CDatagramBatch batch(kLongest, kBatch);
    QList<QByteArray> first;
    ASSERT_TRUE(socket.ReadDatagramBatches(batch, [&](std::string_view bytes, quint16 port) {
        first.append(QByteArray(bytes.data(), static_cast<int>(bytes.size())));
        if (bytes == "answer") {
            EXPECT_EQ(port, senderPort);
        }
    }));
    // One batch of 64 from the socket itself, then the per-interface answer: 65 in all, the answer
    // last.
    EXPECT_EQ(first.size(), kBatch + 1);
    EXPECT_EQ(first.back(), QByteArray("answer")) << "after one batch of the socket itself";

    QList<QByteArray> rest;
    // The call is repeated while it returns true.
    while (socket.ReadDatagramBatches(batch, [&](std::string_view bytes, quint16 port) {
        rest.append(QByteArray(bytes.data(), static_cast<int>(bytes.size())));
        EXPECT_EQ(port, flood.localPort());
    }))
        ;
    // What is left: 136 - 64 = 72 "x" datagrams and the 1472-byte one, 73 in all; the empty and
    // the 1473-byte datagrams never reach the callback.
    ASSERT_EQ(rest.size(), kFlood - kBatch + 1);
    EXPECT_EQ(rest.count("x"), kFlood - kBatch);
    EXPECT_EQ(rest.back(), QByteArray(kLongest, 'K'));
    // Everything has been read, so a wait of 0 finds nothing readable.
    EXPECT_FALSE(socket.WaitForReadable(0));
}

// A reader that shows what arrives takes empty datagrams as well, each
// with its sender.
TEST_F(UdpSocketTest, ReceivedDatagramsIncludeEmptyOnes)
{
    SendFrom("10.231.1.2", QByteArray(), "10.231.1.1", InterfacePort("10.231.1.1"));
    const quint16 interfaceSender = senderPort;
    SendFrom("10.231.0.2", QByteArray(), "10.231.0.1", socket.localPort());
    const quint16 ownSender = senderPort;
    SendFrom("10.231.1.2", "VV#Norvake", "10.231.1.1", InterfacePort("10.231.1.1"));
    QThread::msleep(50);

    QStringList got;
    // Unlike the readDatagram path, receiveDatagram returns empty datagrams too; the cap of 10
    // ends the loop in any case.
    for (QNetworkDatagram datagram = socket.receiveDatagram(); datagram.isValid() && got.size() < 10;
         datagram = socket.receiveDatagram())
        got.append(QString("'%1' from %2:%3")
                       .arg(QString(datagram.data()), datagram.senderAddress().toString())
                       .arg(datagram.senderPort()));
    // Both lists are sorted so the comparison does not depend on which socket is read first.
    got.sort();
    QStringList expected{QString("'' from 10.231.0.2:%1").arg(ownSender),
                         QString("'' from 10.231.1.2:%1").arg(interfaceSender),
                         QString("'VV#Norvake' from 10.231.1.2:%1").arg(senderPort)};
    expected.sort();
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(socket.hasPendingDatagrams());
}

TEST_F(UdpSocketTest, CloseForgetsTheChosenSocketAndBindMakesThemAgain)
{
    // A reply to a per-interface socket is left pending, 10 bytes, so close must drop it.
    SendFrom("10.231.0.2", "late reply", "10.231.0.1", InterfacePort("10.231.0.1"));
    ASSERT_TRUE(WaitForDatagram(socket));
    EXPECT_EQ(socket.pendingDatagramSize(), 10);

    socket.close();
    // After close nothing is sent: the broadcast returns 0 and no socket holds data.
    EXPECT_EQ(socket.writeDatagram("Norvake#D", QHostAddress(QHostAddress::Broadcast), listener.localPort()), 0);
    EXPECT_FALSE(socket.hasPendingDatagrams());
    EXPECT_EQ(socket.pendingDatagramSize(), 0);
    char buffer[16];
    EXPECT_EQ(socket.readDatagram(buffer, sizeof(buffer)), 0);

    // Binding again creates a per-interface socket for each of the four addresses.
    ASSERT_TRUE(socket.bind(0));
    EXPECT_EQ(QStringList(BroadcastSources(socket, listener).keys()), LOCAL_ADDRESSES);
}

TEST_F(UdpSocketTest, DatagramsAtInterfaceSocketsRaiseReadyRead)
{
    int raised = 0;
    QObject::connect(&socket, &QIODevice::readyRead, [&raised] { ++raised; });
    SendFrom("10.231.1.2", "x", "10.231.1.1", InterfacePort("10.231.1.1"));
    QElapsedTimer clock;
    clock.start();
    // readyRead is delivered through the event loop, so events are processed until it is counted
    // or the scaled second ends.
    while (raised == 0 && clock.elapsed() < ScaledMs(1000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(raised, 1);
}

TEST_F(UdpSocketTest, OpenConnectsToTheStoredHost)
{
    socket.close();
    // connectToHost stores the host; after close, open(ReadWrite) connects to it again, so a write
    // without an address reaches the listener.
    socket.connectToHost(QHostAddress("10.231.0.2"), listener.localPort());
    socket.close();
    ASSERT_TRUE(socket.open(QIODevice::ReadWrite));
    EXPECT_EQ(socket.write("E"), 1);
    const QList<Datagram> got = Collect(listener, 200);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].data, QByteArray("E"));
}

TEST(UdpSocketBindTest, AFailedBindMakesNoInterfaceSockets)
{
    EnsureCoreApplication();
    CUdpSocket socket;
    EXPECT_FALSE(socket.bind(QHostAddress("10.99.0.1"), 0));
    EXPECT_EQ(socket.writeDatagram("Norvake#D", QHostAddress(QHostAddress::Broadcast), 30311), 0);
    EXPECT_FALSE(socket.hasPendingDatagrams());
    EXPECT_EQ(socket.pendingDatagramSize(), 0);
}
