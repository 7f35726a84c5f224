// What a line owes: the replies to the commands written on it, retired as
// the input that ends them is read, and settled before the next exchange.
#include "CoreApplication.h"
#include "FakeConnection.h"
#include "TimeBounds.h"

#include "connections/CTcpSocket.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

using namespace lucor;
using namespace lucor::test;

namespace {

TEST(OwedRepliesTest, AReplyEndSplitBetweenReadsStillSettlesTheLine)
{
    CFakeConnection connection;
    connection.WriteCommand("RT\r", "T!\r");
    connection.device.Queue("TE#0\rT");
    EXPECT_FALSE(connection.Settle(0.0)) << "the reply's end has not come";
    connection.device.Queue("!\r");
    EXPECT_TRUE(connection.Settle(0.0));
    EXPECT_EQ(connection.BytesAvailable(), 0);
}

// Each handshake try asks for its own "+": those answered after the one
// taken come before the reply to what is sent next.
TEST(OwedRepliesTest, AReplyLeavesOutTheAnswersOwedBeforeIt)
{
    struct Case
    {
        const char* name;
        QList<QByteArray> pieces;
    };
    const Case cases[] = {
        {"whole", {"+\r+\rTE#0\rT!\r"}},
        {"a piece each", {"+\r", "+\r", "TE#0\rT!\r"}},
        {"cut in a line end", {"+", "\r+", "\rTE#0\r", "T!\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeConnection connection;
        for (int i = 0; i < 3; ++i)
            connection.WriteCommand("+\r", "+");
        connection.device.Queue("+\r");
        connection.ReadAll(); // the handshake's answer
        connection.WriteCommand("RT\r", "T!\r");
        QByteArray reply;
        for (const QByteArray& piece : c.pieces) {
            connection.device.Queue(piece);
            reply += connection.ReadReply();
        }
        EXPECT_EQ(reply, QByteArray("TE#0\rT!\r"));
        EXPECT_TRUE(connection.Settle(0.0));
    }
}

// Exchanges whose budgets are shorter than the quiet moment settle the line
// together: the moment is counted from the line's last command or byte.
TEST(OwedRepliesTest, SettlingGoesOnAcrossShortBudgets)
{
    CFakeConnection connection;
    connection.WriteCommand("RA\r", "A!\r");
    QElapsedTimer clock;
    clock.start();
    int calls = 1;
    while (!connection.Settle(0.1) && clock.elapsed() < ScaledMs(5000))
        ++calls;
    EXPECT_GE(clock.elapsed(), CConnectionBase::SETTLE_QUIET_MS);
    EXPECT_LT(clock.elapsed(), ScaledMs(CConnectionBase::SETTLE_QUIET_MS + 400));
    EXPECT_GT(calls, 1);
    EXPECT_TRUE(connection.Settle(0.0)) << "a settled line stays settled";
}

// Qt holds only what it took from the kernel when it last looked: a drop
// of waiting input must take what arrived since as well.
TEST(OwedRepliesTest, ADropOnTcpTakesWhatTheKernelHolds)
{
    EnsureCoreApplication();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    CTcpSocket connection(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(connection.Open(2.0));
    ASSERT_TRUE(server.waitForNewConnection(2000));
    QTcpSocket* peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    peer->write("+\rTE#0\rT!\r");
    ASSERT_TRUE(peer->waitForBytesWritten(2000));
    QThread::msleep(100);
    EXPECT_EQ(connection.ReadAll(), QByteArray("+\rTE#0\rT!\r"));
}

} // namespace
