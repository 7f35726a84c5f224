// What the fault injection and the fuzzers found, each pinned where it was
// mended: the engine over an in-memory connection, the time helpers.
#include "ControllerSamples.h"
#include "FakeConnection.h"
#include "TimeBounds.h"

#include "api/CLucorAPI.h"
#include "api/LucorDefs.h"
#include "model/IRangeValue.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lucor;
using namespace lucor::test;

namespace {

using Lines = QList<QByteArray>;

class FindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MakeController();
        clock.start();
    }

    // On a line of its own.
    void MakeController()
    {
        connection = new CFakeConnection;
        controller = MakeNetworkController(4, 1, 4, connection);
        controller->SetVersions("1.3", "2.0");
    }

    // Starts the transaction and steps it until its exchange is finished.
    bool RunExchange(int type, double budget)
    {
        if (!controller->StartTransaction(type, &clock, budget))
            return false;
        for (int step = 0; step < 10; ++step) {
            if (controller->TransactionStep(&clock, budget))
                return true;
        }
        return false;
    }

    CFakeConnection* connection = nullptr;
    std::unique_ptr<CLuControllerNWLUX> controller;
    QElapsedTimer clock;
};

// The trigger-active write ended at the answer to its first command; when
// the connection then broke, the later inputs were never written, yet the
// write reported success.
TEST_F(FindingsTest, AWriteWhoseCloseIsNotEchoedFails)
{
    for (const int type : {TRANSACTION_WRITE_TRIGGER_ACTIVE, TRANSACTION_WRITE_PARAMS}) {
        SCOPED_TRACE(type);
        // The closes left unanswered before would hold the next opening.
        MakeController();
        connection->device.ReplyToWrites({"+\r", type == TRANSACTION_WRITE_PARAMS ? "S!\r" : "N!\r"});
        ASSERT_TRUE(RunExchange(type, 0.5)) << "the exchange ends at its end line";
        EXPECT_EQ(connection->device.written.last(), "-\r");
        EXPECT_FALSE(controller->FinishTransaction(&clock, 0.5)) << "no \"-\" came back";
        EXPECT_EQ(controller->GetTransaction(), 0);
        connection->device.written.clear();
    }

    // Echoed, the same write is done.
    MakeController();
    connection->device.ReplyToWrites({"+\r", "N!\r", "", "", "", "-"});
    ASSERT_TRUE(RunExchange(TRANSACTION_WRITE_TRIGGER_ACTIVE, 5.0));
    EXPECT_TRUE(controller->FinishTransaction(&clock, 5.0));
}

// A read needs no echo of its close: its values have all come.
TEST_F(FindingsTest, AReadWhoseCloseIsNotEchoedStillSucceeds)
{
    connection->device.ReplyToWrites({"+\r", "TE#4\rT!\r"});
    ASSERT_TRUE(RunExchange(TRANSACTION_READ_STATUS, 0.5));
    EXPECT_TRUE(controller->FinishTransaction(&clock, 0.5));
    EXPECT_EQ(controller->GetFaultCode(), 4);
}

// A reply line that a read takes but cannot read (cut short, or cut by a
// NUL byte) was skipped, and the read reported success with the record's
// defaults for what it carried: a temperature of 0, times at their minima.
TEST_F(FindingsTest, AReadWithADamagedLineFailsAndKeepsWhatWasRead)
{
    connection->device.ReplyToWrites({"+\r", "PT#1#10#100#1000\rTH#32.5\rA!\r", "-"});
    ASSERT_TRUE(RunExchange(TRANSACTION_READ_ALL, 5.0));
    ASSERT_TRUE(controller->FinishTransaction(&clock, 5.0));
    const DeviceRecord good = controller->GetWorkRecord();

    const QByteArray damaged[] = {"PT#1\rTH#41.5\rA!\r", QByteArray("PT#1#20#100#1000\rTH\0#41.5\rA!\r", 29)};
    for (const QByteArray& reply : damaged) {
        SCOPED_TRACE(reply.toStdString());
        connection->device.ReplyToWrites({"+\r", reply, "-"});
        ASSERT_TRUE(RunExchange(TRANSACTION_READ_ALL, 5.0)) << "the exchange still ends at its end line";
        EXPECT_FALSE(controller->FinishTransaction(&clock, 5.0));
        EXPECT_EQ(controller->GetTransaction(), 0);
        EXPECT_DOUBLE_EQ(controller->GetTemperature(), 32.5);
        EXPECT_DOUBLE_EQ(controller->GetTriggerDelayTime(1)->GetValue(), 10e-6);
        EXPECT_DOUBLE_EQ(controller->GetWorkRecord().temperature, good.temperature);
        EXPECT_DOUBLE_EQ(controller->GetWorkRecord().triggerEntries[1].delayTime, good.triggerEntries[1].delayTime);
    }

    // A parameter read keeps the record's status values: still those of the
    // good read.
    connection->device.ReplyToWrites({"+\r", "PT#1#30#100#1000\rP!\r", "-"});
    ASSERT_TRUE(RunExchange(TRANSACTION_READ_PARAMS, 5.0));
    EXPECT_TRUE(controller->FinishTransaction(&clock, 5.0));
    EXPECT_DOUBLE_EQ(controller->GetTemperature(), 32.5);
    EXPECT_DOUBLE_EQ(controller->GetTriggerDelayTime(1)->GetValue(), 30e-6);
}

// A read-all given up before its end line (timed out, aborted, its
// connection closed) left its cleared and half-filled record behind, and a
// parameter read after it reported a temperature of 0.
TEST_F(FindingsTest, AReadGivenUpLeavesTheRecordAsItFoundIt)
{
    connection->device.ReplyToWrites({"+\r", "TH#32.5\rT!\r", "-"});
    ASSERT_TRUE(RunExchange(TRANSACTION_READ_STATUS, 5.0));
    ASSERT_TRUE(controller->FinishTransaction(&clock, 5.0));

    connection->device.ReplyToWrites({"+\r", "PT#1#20#100#1000\r"});
    ASSERT_TRUE(controller->StartTransaction(TRANSACTION_READ_ALL, &clock, 5.0));
    EXPECT_FALSE(controller->TransactionStep(&clock, 0.1)) << "no end line";
    controller->ResetTransaction(); // as the worker gives it up

    connection->device.ReplyToWrites({"+\r", "PT#1#30#100#1000\rP!\r", "-"});
    ASSERT_TRUE(RunExchange(TRANSACTION_READ_PARAMS, 5.0));
    EXPECT_TRUE(controller->FinishTransaction(&clock, 5.0));
    EXPECT_DOUBLE_EQ(controller->GetTemperature(), 32.5);
    EXPECT_DOUBLE_EQ(controller->GetTriggerDelayTime(1)->GetValue(), 30e-6);
}

// A time-out that is not a number left every wait without end: a device
// that never ended its reply held the worker for good.
TEST_F(FindingsTest, ATimeoutThatIsNotANumberLeavesNoTime)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(CLucorAPI::RemainingTime(&clock, nan), 0.0);
    connection->device.ReplyToWrites({"+\r", "TE#1\r"});
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(controller->StartTransaction(TRANSACTION_READ_STATUS, &clock, nan)) << "one handshake attempt";
    EXPECT_FALSE(controller->TransactionStep(&clock, nan));
    EXPECT_LT(elapsed.elapsed(), ScaledMs(2000));
}

// A time-out beyond what an int counts in handshake attempts still gives
// a handshake (the count saturates instead of overflowing).
TEST_F(FindingsTest, AHugeTimeoutStillHandsShake)
{
    connection->device.ReplyToWrites({"+\r", "TE#2\rT!\r", "-"});
    ASSERT_TRUE(RunExchange(TRANSACTION_READ_STATUS, 1e12));
    EXPECT_TRUE(controller->FinishTransaction(&clock, 1e12));
    EXPECT_EQ(controller->GetFaultCode(), 2);
}

} // namespace
