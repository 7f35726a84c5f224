// Misbehaving devices: whatever a simulated controller's fault switch makes
// it send, the worker's timer passes and blocking calls stay short, a read
// ends within the operation time-out, and once the device behaves again the
// controller reads as before. Runs inside the private network namespace.
#include "SimulatedController.h"
#include "TimeBounds.h"

#include <QElapsedTimer>
#include <QThread>

#include <functional>

using namespace lucor;
using namespace lucor::sim;
using namespace lucor::test;

namespace {

// What becomes of the read-all.
enum class Outcome
{
    READS, // it succeeds, with the right values
    FAILS, // it fails: its reply holds lines it cannot read
    EITHER // the device's affair
};

struct FaultCase
{
    const char* name;
    std::function<void(ControllerFaults&)> set;
    Outcome readAll;
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

// A blocking call waits for at most one timer pass and its own work.
qint64 ResponsiveMs()
{
    return ScaledMs(qint64(500));
}

// The operation time-out, twice the bound above in every build: a blocking
// call held for a whole time-out (a step that waits for the device) stays
// past the bound however slow the run.
qint64 TimeoutMs()
{
    return 2 * ResponsiveMs();
}

class FaultSwitchTest : public SimulatedControllerTest, public ::testing::WithParamInterface<FaultCase>
{
protected:
    void SetUp() override
    {
        SimulatedControllerTest::SetUp();
        controller = StartOneNetworkController();
        ASSERT_NE(controller, nullptr);
    }

    // How long an IsConnected takes while the worker's timer runs.
    qint64 IsConnectedMs()
    {
        QElapsedTimer clock;
        clock.start();
        controller->IsConnected();
        return clock.elapsed();
    }

    CLuControllerNWLUX* controller = nullptr;
};

TEST_P(FaultSwitchTest, NeitherHoldsTheWorkerNorSpoilsTheController)
{
    ControllerFaults faults;
    GetParam().set(faults);
    simulator.SetFaults(0, faults);
    api->SetOperationTimeout(double(TimeoutMs()) / 1000.0);
    ASSERT_TRUE(controller->Connect());

    QElapsedTimer clock;
    clock.start();
    if (controller->BeginTransaction(TRANSACTION_READ_ALL)) {
        // The timer steps the read for a while.
        for (int i = 0; i < 3; ++i) {
            QThread::msleep(100);
            EXPECT_LT(IsConnectedMs(), ResponsiveMs());
        }
        const bool read = controller->WaitForTransaction();
        if (GetParam().readAll == Outcome::READS) {
            EXPECT_TRUE(read);
            EXPECT_DOUBLE_EQ(controller->GetTemperature(), 32.5);
            EXPECT_EQ(controller->GetTriggerIndex(3), 3);
            EXPECT_EQ(controller->GetLightheadCount(), 1);
        } else if (GetParam().readAll == Outcome::FAILS) {
            EXPECT_FALSE(read);
        }
    } else {
        EXPECT_NE(GetParam().readAll, Outcome::READS);
    }
    EXPECT_LT(clock.elapsed(), 3 * TimeoutMs());
    EXPECT_EQ(controller->GetTransaction(), 0);
    EXPECT_EQ(controller->GetState(), TRANSACTION_STATE_IDLE);
    EXPECT_LT(IsConnectedMs(), ResponsiveMs());

    // A fresh connection to the device, now well again.
    simulator.SetFaults(0, ControllerFaults());
    controller->Disconnect();
    api->SetOperationTimeout(10.0);
    ASSERT_TRUE(controller->Connect());
    ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL));
    ASSERT_TRUE(controller->WaitForTransaction());
    EXPECT_DOUBLE_EQ(controller->GetTemperature(), 32.5);
    EXPECT_EQ(controller->GetTriggerIndex(3), 3);
    EXPECT_EQ(controller->GetLightheadCount(), 1);
}

const FaultCase kFaultCases[] = {
    {"Silent", [](ControllerFaults& f) { f.silent = true; }, Outcome::EITHER},
    {"NoHandshakeAnswer", [](ControllerFaults& f) { f.noHandshakeAnswer = true; }, Outcome::EITHER},
    {"LateAnswers", [](ControllerFaults& f) { f.replyDelayMs = 100; }, Outcome::READS},
    {"DropsTheConnectionMidRead", [](ControllerFaults& f) { f.dropAfterLines = 3; }, Outcome::EITHER},
    {"ShortLines", [](ControllerFaults& f) { f.shortLines = true; }, Outcome::FAILS},
    {"GarbageLines", [](ControllerFaults& f) { f.garbageLines = true; }, Outcome::READS},
    {"NulBytes", [](ControllerFaults& f) { f.nulBytes = true; }, Outcome::FAILS},
    {"OverlongLine", [](ControllerFaults& f) { f.overlongLineBytes = 600; }, Outcome::EITHER},
    {"OverlongLineHidesTheHandshake", [](ControllerFaults& f) { f.overlongLineBytes = 3000; }, Outcome::EITHER},
    {"EndlessLineFlood", [](ControllerFaults& f) { f.lineFlood = true; }, Outcome::EITHER},
    {"CrLfLineEnds", [](ControllerFaults& f) { f.crlfLineEnds = true; }, Outcome::EITHER},
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultSwitchTest, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

} // namespace
