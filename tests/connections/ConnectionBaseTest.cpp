// The Qt-device mapping shared by the serial and TCP connections.
#include "FakeConnection.h"

#include "platform/TimeCounts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>

using namespace lucor;
using namespace lucor::test;

namespace {

// A line whose peer sends faster than it is read: every read finds the
// driver's queue full again (up to a total, so that a reader that keeps
// going comes to an end).
class CFloodedDevice : public QIODevice
{
public:
    // kQueued is added to what bytesAvailable reports on every call, so the queue never looks
    // drained; kTotal caps readData so that a reader that keeps asking ends after 16 MiB.
    static constexpr qint64 kQueued = 4096;
    static constexpr qint64 kTotal = 16 * 1024 * 1024;

    // The device opens itself read-only, so the connection can read from it with no Open call.
    CFloodedDevice() { QIODevice::open(ReadOnly); }
    bool isSequential() const override { return true; }
    // Even when nothing is buffered, the device reports 4096 more bytes after each read.
    qint64 bytesAvailable() const override { return kQueued + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // A read gives maxSize bytes, or fewer once m_given nears kTotal; at kTotal it returns 0,
        // which ends any loop that reads until nothing comes.
        const qint64 n = qMin(maxSize, kTotal - m_given);
        std::memset(data, 'Z', static_cast<size_t>(n));
        m_given += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_given = 0;
};

class CFloodedConnection : public CConnectionBase
{
public:
    // The base receives the member's address before the member is constructed, since base classes
    // are built first.
    CFloodedConnection() : CConnectionBase(&m_device) {}
    bool Open(double) override { return true; }
    bool Close(double) override { return true; }
    bool IsOpen() const override { return true; }
    bool Flush() override { return true; }

private:
    CFloodedDevice m_device;
};

} // namespace

TEST(ConnectionBaseTest, SecondsBecomeTruncatedMilliseconds)
{
    // 0.0015 s is 1.5 ms and truncates to 1. Negative values, negative infinity and NaN give 0.
    // Anything from INT_MAX/1000 s upward, infinity included, gives INT_MAX.
    const struct
    {
        double seconds;
        int milliseconds;
    } cases[] = {{0.0015, 1},
                 {0.5, 500},
                 {0.0009, 0},
                 {0.0, 0},
                 {2.9999, 2999},
                 {-1.0, 0},
                 {INT_MAX / 1000.0, INT_MAX},
                 {(INT_MAX + 1.0) / 1000.0, INT_MAX},
                 {UINT_MAX / 1000.0, INT_MAX},
                 {1e12, INT_MAX},
                 {std::numeric_limits<double>::infinity(), INT_MAX},
                 {-std::numeric_limits<double>::infinity(), 0},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        CFakeConnection connection;
        // The fake device records each wait in order, so both waits must pass it the same
        // milliseconds that MillisecondsOf gives.
        connection.WaitForReadyRead(c.seconds);
        connection.WaitForBytesWritten(c.seconds);
        EXPECT_EQ(connection.device.waits, (QList<int>{c.milliseconds, c.milliseconds})) << c.seconds;
        EXPECT_EQ(MillisecondsOf(c.seconds), c.milliseconds) << c.seconds;
    }
}

TEST(ConnectionBaseTest, EveryWriteIsFlushedAndCounted)
{
    CFakeConnection connection;
    // An empty write still flushes, so flushes counts calls to Write, not bytes written.
    EXPECT_EQ(connection.Write(QByteArray()), 0);
    EXPECT_EQ(connection.flushes, 1);
    EXPECT_EQ(connection.Write("RA\r"), 3);
    EXPECT_EQ(connection.flushes, 2);
    EXPECT_EQ(connection.device.written.last(), QByteArray("RA\r"));
}

TEST(ConnectionBaseTest, PeekLeavesInputThatReadThenTakes)
{
    CFakeConnection connection;
    // Peek leaves the six bytes in place until Read takes them, and a read past the end is empty.
    connection.device.Queue("V!\rVV#");
    EXPECT_EQ(connection.Peek(3), QByteArray("V!\r"));
    EXPECT_EQ(connection.BytesAvailable(), 6);
    EXPECT_EQ(connection.Read(3), QByteArray("V!\r"));
    EXPECT_EQ(connection.BytesAvailable(), 3);
    EXPECT_EQ(connection.ReadAll(), QByteArray("VV#"));
    EXPECT_EQ(connection.BytesAvailable(), 0);
    EXPECT_TRUE(connection.Read(10).isEmpty());
}

TEST(ConnectionBaseTest, ReadAllTakesWhatIsThereNotWhatKeepsComing)
{
    CFloodedConnection connection;
    // Each call compares ReadAll's size with the count taken just before it. A ReadAll that read
    // until the device gave nothing would return all of kTotal and differ from that count.
    for (int call = 0; call < 3; ++call) {
        const qint64 readable = connection.BytesAvailable();
        EXPECT_EQ(connection.ReadAll().size(), readable) << call;
    }
}
