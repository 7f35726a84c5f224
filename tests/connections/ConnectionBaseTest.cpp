// The Qt-device mapping shared by the serial and TCP connections.
#include "FakeConnection.h"

#include <gtest/gtest.h>

#include <climits>

using namespace lucor;
using namespace lucor::test;

TEST(ConnectionBaseTest, SecondsBecomeTruncatedMilliseconds)
{
    const struct
    {
        double seconds;
        int milliseconds;
    } cases[] = {{0.0015, 1}, {0.5, 500}, {0.0009, 0}, {0.0, 0}, {2.9999, 2999}, {-1.0, 0}, {1e12, INT_MAX}};
    for (const auto& c : cases) {
        CFakeConnection connection;
        connection.WaitForReadyRead(c.seconds);
        connection.WaitForBytesWritten(c.seconds);
        EXPECT_EQ(connection.device.waits, (QList<int>{c.milliseconds, c.milliseconds})) << c.seconds;
        EXPECT_EQ(CConnectionBase::ToMilliseconds(c.seconds), c.milliseconds) << c.seconds;
    }
}

TEST(ConnectionBaseTest, EveryWriteIsFlushedAndCounted)
{
    CFakeConnection connection;
    EXPECT_EQ(connection.Write(QByteArray()), 0);
    EXPECT_EQ(connection.flushes, 1);
    EXPECT_EQ(connection.Write("RA\r"), 3);
    EXPECT_EQ(connection.flushes, 2);
    EXPECT_EQ(connection.device.written.last(), QByteArray("RA\r"));
}

TEST(ConnectionBaseTest, PeekLeavesInputThatReadThenTakes)
{
    CFakeConnection connection;
    connection.device.Queue("V!\rVV#");
    EXPECT_EQ(connection.Peek(3), QByteArray("V!\r"));
    EXPECT_EQ(connection.BytesAvailable(), 6);
    EXPECT_EQ(connection.Read(3), QByteArray("V!\r"));
    EXPECT_EQ(connection.BytesAvailable(), 3);
    EXPECT_EQ(connection.ReadAll(), QByteArray("VV#"));
    EXPECT_EQ(connection.BytesAvailable(), 0);
    EXPECT_TRUE(connection.Read(10).isEmpty());
}
