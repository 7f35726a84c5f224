// A read the library gave up (aborted, or out of time) on a device that
// answers late, then the device's values change, then another read: the
// late reply of the first, which holds the old values, must not complete
// the second. The second read fails or shows the device's values; either
// way the model holds what the device holds. Over TCP inside the private
// network namespace and over a serial line behind a pseudo-terminal.
//
// Two mends hold it, and each has rows that fail without it alone: the
// settle of what the line owes before an exchange opens (a read of the
// type given up), and a read that ends at its own end line only (a read of
// another type after reconnecting, which starts a line settled although a
// serial line still brings the late reply).
#include "ModelSnapshot.h"
#include "MovedOnState.h"
#include "SimulatedController.h"

#include <QThread>

#include <tuple>

using namespace lucor;
using namespace lucor::sim;
using namespace lucor::test;

namespace {

constexpr int kLateMs = 300;

enum class GivenUp
{
    ABORTED,
    TIMED_OUT,
    // aborted, then Disconnect and Connect; only the status changes after
    RECONNECTED
};

struct PairCase
{
    const char* name;
    int givenUp;
    GivenUp how;
    int next;
};

void PrintTo(const PairCase& c, std::ostream* out)
{
    *out << c.name;
}

const PairCase kPairs[] = {
    {"StatusAbortedThenAll", TRANSACTION_READ_STATUS, GivenUp::ABORTED, TRANSACTION_READ_ALL},
    {"StatusAbortedThenStatus", TRANSACTION_READ_STATUS, GivenUp::ABORTED, TRANSACTION_READ_STATUS},
    {"AllAbortedThenStatus", TRANSACTION_READ_ALL, GivenUp::ABORTED, TRANSACTION_READ_STATUS},
    {"AllAbortedThenParams", TRANSACTION_READ_ALL, GivenUp::ABORTED, TRANSACTION_READ_PARAMS},
    {"ParamsAbortedThenAll", TRANSACTION_READ_PARAMS, GivenUp::ABORTED, TRANSACTION_READ_ALL},
    {"LightheadAbortedThenAll", TRANSACTION_READ_LIGHTHEAD, GivenUp::ABORTED, TRANSACTION_READ_ALL},
    {"TriggerActiveAbortedThenParams", TRANSACTION_READ_TRIGGER_ACTIVE, GivenUp::ABORTED, TRANSACTION_READ_PARAMS},
    {"AllAbortedThenTriggerActive", TRANSACTION_READ_ALL, GivenUp::ABORTED, TRANSACTION_READ_TRIGGER_ACTIVE},
    {"StatusTimedOutThenAll", TRANSACTION_READ_STATUS, GivenUp::TIMED_OUT, TRANSACTION_READ_ALL},
    {"ParamsTimedOutThenParams", TRANSACTION_READ_PARAMS, GivenUp::TIMED_OUT, TRANSACTION_READ_PARAMS},
    {"AllTimedOutThenLighthead", TRANSACTION_READ_ALL, GivenUp::TIMED_OUT, TRANSACTION_READ_LIGHTHEAD},
    {"LightheadTimedOutThenStatus", TRANSACTION_READ_LIGHTHEAD, GivenUp::TIMED_OUT, TRANSACTION_READ_STATUS},
    {"AllReconnectedThenStatus", TRANSACTION_READ_ALL, GivenUp::RECONNECTED, TRANSACTION_READ_STATUS},
    {"StatusReconnectedThenAll", TRANSACTION_READ_STATUS, GivenUp::RECONNECTED, TRANSACTION_READ_ALL},
};

const ControllerKind kKinds[] = {ControllerKind::Network, ControllerKind::Serial};

class GivenUpReadTest : public SimulatedControllerTest,
                        public ::testing::WithParamInterface<std::tuple<ControllerKind, PairCase>>
{
protected:
    void SetUp() override
    {
        SimulatedControllerTest::SetUp();
        controller = StartOneController(std::get<0>(GetParam()), [](ControllerConfig& c) { c.analogId = 17; });
        ASSERT_NE(controller, nullptr);
        // Values far from what a read of nothing leaves (trigger times at
        // their least, no fault), and times of 300, 200 and 100 ms.
        ControllerState state = MovedOnState(simulator.State(0));
        state.triggerInputs[1].delayUs = 300000;
        state.triggerInputs[1].onTimeUs = 200000;
        state.triggerInputs[1].offTimeUs = 100000;
        simulator.SetState(0, state);
        ASSERT_TRUE(controller->Connect());
        ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
        ASSERT_DOUBLE_EQ(controller->GetTemperature(), 41.5);
        ASSERT_EQ(controller->GetLightheadCount(), 1);
        held = ModelSnapshot(*controller);
    }

    CLuControllerNWLUX* controller = nullptr;
    std::string held; // what the device holds, as the model shows it
};

TEST_P(GivenUpReadTest, TheNextReadFailsOrShowsTheDevicesValues)
{
    const PairCase& c = std::get<1>(GetParam());
    ControllerFaults late;
    late.replyDelayMs = kLateMs;
    simulator.SetFaults(0, late);

    // The opening handshake waits for the late "+" (retrying it); then the
    // read is given up before its reply has come.
    api->SetOperationTimeout(2.0);
    ASSERT_TRUE(controller->BeginTransaction(c.givenUp));
    if (c.how == GivenUp::TIMED_OUT) {
        api->SetOperationTimeout(0.1);
        EXPECT_FALSE(controller->WaitForTransaction());
    } else {
        controller->AbortTransaction();
    }
    ASSERT_EQ(controller->GetTransaction(), 0);
    EXPECT_EQ(ModelSnapshot(*controller), held) << "a read given up changes nothing";
    if (c.how == GivenUp::RECONNECTED) {
        controller->Disconnect();
        ASSERT_TRUE(controller->Connect());
        // The late reply's other lines would be taken by a read of another
        // type as well: only what it ends on differs.
        simulator.SetState(0, StatusMovedOnAgain(simulator.State(0)));
    } else {
        simulator.SetState(0, MovedOnAgainState(simulator.State(0)));
    }

    api->SetOperationTimeout(10.0);
    const bool read = Transact(controller, c.next);
    const std::string after = ModelSnapshot(*controller);

    // The same read of a prompt device shows what it holds (a parameter
    // read, for one, takes the trigger modes for their active states).
    simulator.SetFaults(0, ControllerFaults());
    ASSERT_TRUE(Transact(controller, c.next));
    if (read)
        EXPECT_EQ(after, ModelSnapshot(*controller)) << "the read showed values the device does not hold";
    else
        EXPECT_EQ(after, held) << "a failed read changed the model";
    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
    EXPECT_NE(ModelSnapshot(*controller), held) << "the device moved on";
}

INSTANTIATE_TEST_SUITE_P(Pairs, GivenUpReadTest,
                         ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kPairs)),
                         [](const ::testing::TestParamInfo<GivenUpReadTest::ParamType>& info) {
                             const bool network = std::get<0>(info.param) == ControllerKind::Network;
                             return std::string(network ? "Tcp_" : "Serial_") + std::get<1>(info.param).name;
                         });

} // namespace
