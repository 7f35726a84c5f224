// The engine's steps over in-memory connections: where a read ends, what a
// step sends, and the bounds that keep a peer that never stops sending from
// holding the worker.
#include "ControllerSamples.h"
#include "FakeConnection.h"
#include "TimeBounds.h"

#include "controllers/CLuControllerNWLUX.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace lucor;
using namespace lucor::test;

namespace {

using Lines = QList<QByteArray>;

// A peer that never stops sending: every wait brings another chunk of
// lines. The handshakes are answered; any other write is answered with
// `answer` ahead of the flood.
class CFloodDevice : public QIODevice
{
public:
    CFloodDevice() { QIODevice::open(ReadWrite); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_pending.size() + QIODevice::bytesAvailable(); }
    bool waitForReadyRead(int) override
    {
        for (int i = 0; i < 64; ++i)
            m_pending += "TX#" + QByteArray::number(m_count++) + "\r";
        return true;
    }

    // Lines the reader has taken whole: those handed out less those still
    // in the device's read buffer.
    int LinesTaken() const
    {
        const QByteArray buffered = const_cast<CFloodDevice*>(this)->peek(QIODevice::bytesAvailable());
        return m_linesHandedOut - static_cast<int>(buffered.count('\r'));
    }

    QByteArray answer;
    Lines written;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, m_pending.size());
        std::copy(m_pending.constData(), m_pending.constData() + n, data);
        m_linesHandedOut += static_cast<int>(std::count(data, data + n, '\r'));
        m_pending.remove(0, static_cast<int>(n));
        return n;
    }
    qint64 writeData(const char* data, qint64 size) override
    {
        const QByteArray bytes(data, static_cast<int>(size));
        written.append(bytes);
        m_pending += (bytes == "+\r" || bytes == "-\r") ? bytes : answer;
        return size;
    }

private:
    QByteArray m_pending;
    int m_count = 0;
    int m_linesHandedOut = 0;
};

class CFloodConnection : public CConnectionBase
{
public:
    CFloodConnection() : CConnectionBase(&device) {}
    bool Open(double) override { return true; }
    bool Close(double) override { return true; }
    bool IsOpen() const override { return true; }
    bool Flush() override { return true; }

    CFloodDevice device;
};

class CInspectedController : public CLuControllerNWLUX
{
public:
    using CLuControllerNWLUX::CLuControllerNWLUX;
    const QByteArray& RawReply() const { return m_rawReply; }
};

// A controller with 4 channels, 1 voltage output and 4 trigger inputs
// over the given connection.
std::unique_ptr<CInspectedController> MakeController(IConnection* connection)
{
    auto controller = std::make_unique<CInspectedController>(&IdleApi(), connection);
    controller->SetChannelCounts(4, 1, 4);
    controller->ResetRanges();
    return controller;
}

class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override { clock.start(); }

    // Steps until the exchange is finished; the number of steps taken, or 0.
    int StepsToFinish(CLuControllerNWLUxBase& c, double budget, int most)
    {
        for (int step = 1; step <= most; ++step) {
            if (c.TransactionStep(&clock, budget))
                return step;
        }
        return 0;
    }

    QElapsedTimer clock;
};

// The end line of another read (a late reply of one given up) ends
// nothing; the read's own end line does. The line behind it is still
// taken, and a timer step's budget below 0.1 s still tries the closing
// handshake once.
TEST_F(EngineTest, OnlyItsOwnEndLineCompletesARead)
{
    auto* connection = new CFakeConnection;
    auto controller = MakeController(connection);
    connection->device.ReplyToWrites({"+\r", "T!\rP!\rN!\rL!\rPE#1\rA!\rTE#3\r", "-"});
    ASSERT_TRUE(controller->StartTransaction(TRANSACTION_READ_ALL, &clock, 10.0));
    EXPECT_TRUE(controller->TransactionStep(&clock, PROCESS_STEP_TIME));
    EXPECT_EQ(connection->device.written, (Lines{"+\r", "RA\r", "-\r"}));
    ASSERT_TRUE(controller->FinishTransaction(&clock, 10.0));
    EXPECT_EQ(controller->GetTriggerEdge(), 2);
    EXPECT_EQ(controller->GetFaultCode(), 3);
    EXPECT_EQ(controller->GetTransaction(), 0);

    const struct
    {
        int type;
        QByteArray own;
    } reads[] = {{TRANSACTION_READ_PARAMS, "P!\r"},
                 {TRANSACTION_READ_STATUS, "T!\r"},
                 {TRANSACTION_READ_LIGHTHEAD, "L!\r"},
                 {TRANSACTION_READ_TRIGGER_ACTIVE, "N!\r"}};
    for (const auto& read : reads) {
        SCOPED_TRACE(read.type);
        connection->device.written.clear();
        QByteArray others;
        for (const QByteArray end : {"A!\r", "P!\r", "T!\r", "L!\r", "N!\r"}) {
            if (end != read.own)
                others += end;
        }
        connection->device.ReplyToWrites({"+\r", others});
        ASSERT_TRUE(controller->StartTransaction(read.type, &clock, 10.0));
        EXPECT_FALSE(controller->TransactionStep(&clock, PROCESS_STEP_TIME));
        connection->device.ReplyToWrites({"-"});
        connection->device.Queue(read.own);
        EXPECT_TRUE(controller->TransactionStep(&clock, PROCESS_STEP_TIME));
        ASSERT_TRUE(controller->FinishTransaction(&clock, 10.0));
    }
}

// Once it has asked for the lighthead, a read-all ends at the lighthead's
// end line only: a device that answers with another "A!" does not end it.
TEST_F(EngineTest, ReadAllAsksForANewLightheadOnce)
{
    auto* connection = new CFakeConnection;
    auto controller = MakeController(connection);
    const QByteArray answer = "LS#2300000000000042\rA!\r";
    connection->device.ReplyToWrites({"+\r", answer, answer});
    ASSERT_TRUE(controller->StartTransaction(TRANSACTION_READ_ALL, &clock, 10.0));
    EXPECT_EQ(StepsToFinish(*controller, PROCESS_STEP_TIME, 3), 0);
    EXPECT_EQ(connection->device.written, (Lines{"+\r", "RA\r", "RL\r"}));
    connection->device.ReplyToWrites({"-"});
    connection->device.Queue("L!\r");
    EXPECT_EQ(StepsToFinish(*controller, PROCESS_STEP_TIME, 1), 1);
    EXPECT_EQ(connection->device.written, (Lines{"+\r", "RA\r", "RL\r", "-\r"}));
}

TEST_F(EngineTest, WriteLooksForItsEndFromTheSecondStep)
{
    auto* connection = new CFakeConnection;
    auto controller = MakeController(connection);
    // "S!" answers the first command at once; "-" is never answered.
    connection->device.ReplyToWrites({"+\r", "S!\r"});
    ASSERT_TRUE(controller->StartTransaction(TRANSACTION_WRITE_PARAMS, &clock, 10.0));
    EXPECT_FALSE(controller->TransactionStep(&clock, 10.0)) << "the first step only sends";
    const Lines written = connection->device.written;
    ASSERT_EQ(written.size(), 1 + 1 + 4 + 1 + 4 + 2);
    EXPECT_EQ(written[1], "PE#0\r");
    EXPECT_EQ(written[2], "PT#0#2#1#200\rPN#0#1\r");
    EXPECT_EQ(written.last(), "SP\r");
    // One closing attempt of 0.1 s.
    EXPECT_TRUE(controller->TransactionStep(&clock, 0.15)) << "a missing \"-\" does not hold a write";
    EXPECT_EQ(connection->device.written.last(), "-\r");
}

TEST_F(EngineTest, TypesOfSeveralBitsSendNothing)
{
    auto* connection = new CFakeConnection;
    auto controller = MakeController(connection);
    ASSERT_TRUE(controller->StartTransaction(TRANSACTION_READ_ALL | TRANSACTION_READ_STATUS, &clock, 10.0));
    EXPECT_TRUE(controller->TransactionStep(&clock, 10.0));
    EXPECT_TRUE(controller->FinishTransaction(&clock, 10.0));
    EXPECT_TRUE(connection->device.written.isEmpty());
}

TEST_F(EngineTest, AStepStoppedByItsLineBoundKeepsTheEndLine)
{
    auto* connection = new CFakeConnection;
    auto controller = MakeController(connection);
    connection->device.ReplyToWrites({"+\r", "", "-"});
    ASSERT_TRUE(controller->StartTransaction(TRANSACTION_READ_STATUS, &clock, 10.0));
    QByteArray burst = "TE#5\rT!\r";
    for (int i = 0; i < 2 * CLuControllerNWLUxBase::MAX_STEP_LINES; ++i)
        burst += "TX#1\r";
    connection->device.Queue(burst);

    EXPECT_EQ(StepsToFinish(*controller, 10.0, 5), 3) << "two full steps, then the rest and the close";
    EXPECT_EQ(connection->device.written, (Lines{"+\r", "RT\r", "-\r"}));
    ASSERT_TRUE(controller->FinishTransaction(&clock, 10.0));
    EXPECT_EQ(controller->GetFaultCode(), 5);
}

// What bounds a step is counted in the lines it took; its time only shows
// that it returned, with room for a busy machine and the sanitizers (taking
// a line is slow there).
TEST_F(EngineTest, EndlessLinesDoNotHoldAStep)
{
    constexpr int kWithoutTime = CLuControllerNWLUxBase::LINES_WITHOUT_TIME;
    constexpr int kMost = CLuControllerNWLUxBase::MAX_STEP_LINES;
    struct Case
    {
        const char* answer;
        double budget;
        int leastLines;
        int mostLines;
        qint64 mostMs;
    } cases[] = {
        {"", PROCESS_STEP_TIME, kWithoutTime, kMost, 2000},      // a timer step: its budget
        {"", 0.0, kWithoutTime, kWithoutTime, 2000},             // late in a timer pass: a batch of lines
        {"", 10.0, kMost, kMost, 5000},                          // a waiting host: the line bound
        {"T!\r", PROCESS_STEP_TIME, kWithoutTime, kMost, 2000}, // the end line came, the rest never ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        auto* connection = new CFloodConnection;
        auto controller = MakeController(connection);
        connection->device.answer = c.answer;
        ASSERT_TRUE(controller->StartTransaction(TRANSACTION_READ_STATUS, &clock, 10.0));
        for (int step = 0; step < 3; ++step) {
            const int before = connection->device.LinesTaken();
            QElapsedTimer stepClock;
            stepClock.start();
            EXPECT_FALSE(controller->TransactionStep(&stepClock, c.budget));
            const qint64 stepMs = stepClock.elapsed();
            const int taken = connection->device.LinesTaken() - before;
            EXPECT_GE(taken, c.leastLines) << "step " << step;
            EXPECT_LE(taken, c.mostLines) << "step " << step;
            EXPECT_LT(stepMs, ScaledMs(c.mostMs)) << "step " << step;
        }
        EXPECT_EQ(connection->device.written, (Lines{"+\r", "RT\r"}));
    }
}

TEST_F(EngineTest, RawReplyIsCapped)
{
    for (int replySize : {16, 2 * CLuControllerNWLUxBase::RAW_REPLY_LIMIT}) {
        SCOPED_TRACE(replySize);
        auto* connection = new CFloodConnection;
        auto controller = MakeController(connection);
        QByteArray reply(replySize, '\0');
        const QByteArray send = "UL#0#00\r";
        controller->SetBuffersForRawSend(send.constData(), send.size(), reply.data(), reply.size(), "NEVER", 5);
        ASSERT_TRUE(controller->StartTransaction(TRANSACTION_RAW_SEND, &clock, 10.0));
        const int limit = std::max(replySize, CLuControllerNWLUxBase::RAW_REPLY_LIMIT);
        for (int step = 0; step < 2000 && controller->RawReply().size() < limit; ++step)
            ASSERT_FALSE(controller->TransactionStep(&clock, PROCESS_STEP_TIME));
        EXPECT_EQ(controller->RawReply().size(), limit);
        EXPECT_FALSE(controller->TransactionStep(&clock, PROCESS_STEP_TIME));
        EXPECT_EQ(controller->RawReply().size(), limit) << "no further growth";
        EXPECT_EQ(connection->device.written, (Lines{"+\r", send}));
    }
}

} // namespace
