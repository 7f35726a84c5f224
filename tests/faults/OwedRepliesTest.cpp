// Replies a device still owes when the library moves on: the spare answers
// of a handshake tried more than once, the reply of a search's probe that
// nothing reads, the reply of a read that ran out of time. None of them may
// be taken for a later exchange's answer, and settling them may cost a
// short time-out its exchange but never lock the controller out. Over TCP
// inside the private network namespace and over a serial line behind a
// pseudo-terminal.
#include "ModelSnapshot.h"
#include "MovedOnState.h"
#include "SimulatedController.h"
#include "TimeBounds.h"

#include <algorithm>
#include <functional>
#include <tuple>

using namespace lucor;
using namespace lucor::sim;
using namespace lucor::test;

namespace {

const ControllerKind kKinds[] = {ControllerKind::Network, ControllerKind::Serial};

std::string KindName(ControllerKind kind)
{
    return kind == ControllerKind::Network ? "Tcp" : "Serial";
}

class OwedRepliesTest : public SimulatedControllerTest
{
protected:
    void Start(ControllerKind kind)
    {
        controller = StartOneController(kind, [](ControllerConfig& c) { c.analogId = 17; });
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(controller->Connect());
        ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
        ASSERT_DOUBLE_EQ(controller->GetTemperature(), 32.5);
    }

    // The device's values change; what the model shows of them.
    std::string MoveDeviceOn(const std::function<ControllerState(ControllerState)>& move)
    {
        const std::string before = ModelSnapshot(*controller);
        simulator.SetState(0, move(simulator.State(0)));
        return before;
    }

    // What a prompt read of the device shows now, the faults put back after.
    std::string DeviceValues()
    {
        const ControllerFaults faults = simulator.Config(0).faults;
        simulator.SetFaults(0, ControllerFaults());
        EXPECT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
        simulator.SetFaults(0, faults);
        return ModelSnapshot(*controller);
    }

    CLuControllerNWLUX* controller = nullptr;
};

// Which ports the search looks at: the probe goes to every connected
// controller whatever the search looks for, and a search of serial ports
// alone ends sooner, before the probe's reply has come.
class SearchProbeTest : public OwedRepliesTest,
                        public ::testing::WithParamInterface<std::tuple<ControllerKind, int>>
{
protected:
    // The handshake's answer later than three tries, the probe's reply
    // later again.
    void StartLate()
    {
        // No port of this machine: the folder of the test's links, if any.
        LinkSerialPorts();
        Start(std::get<0>(GetParam()));
        ControllerFaults late;
        late.handshakeDelayMs = 350;
        late.replyDelayMs = 800;
        simulator.SetFaults(0, late);
        api->SetOperationTimeout(10.0);
    }

    int Mask() const { return std::get<1>(GetParam()); }
};

// The search's probe tries "+" until one comes back and sends "RA", whose
// reply it never reads: with both late by more than one try, a spare "+"
// opened the next read-all, which then ended on the probe's reply, the
// values from before the search reported as read.
TEST_P(SearchProbeTest, TheNextReadFailsOrShowsTheDevicesNewValues)
{
    StartLate();

    api->FindControllers(Mask(), "NWLUX");
    EXPECT_TRUE(controller->IsConnected()) << "a late controller is still the host's";
    const std::string before = MoveDeviceOn(MovedOnAgainState);

    const bool read = Transact(controller, TRANSACTION_READ_ALL);
    const std::string after = ModelSnapshot(*controller);
    const std::string device = DeviceValues();
    ASSERT_NE(device, before);
    if (read)
        EXPECT_EQ(after, device) << "the read reported values the device no longer holds";
    else
        EXPECT_EQ(after, before) << "a failed read changed the model";
}

// A search right after another finds the line still settling the first
// probe's answers: it keeps the controller and sends nothing, where another
// probe would only leave more owed.
TEST_P(SearchProbeTest, ASecondSearchLeavesAStillSettlingLineAlone)
{
    StartLate();
    TakeLines(0);

    api->FindControllers(Mask(), "NWLUX");
    api->FindControllers(Mask(), "NWLUX");
    const std::vector<ILuController*>& listed = api->GetAllControllers();
    EXPECT_NE(std::find(listed.begin(), listed.end(), controller), listed.end()) << "the controller was dropped";
    EXPECT_EQ(TakeLines(0).count("RA\r"), 1) << "the second probe opened another exchange";
    const std::string before = MoveDeviceOn(MovedOnAgainState);
    const bool read = Transact(controller, TRANSACTION_READ_ALL);
    const std::string after = ModelSnapshot(*controller);
    const std::string device = DeviceValues();
    EXPECT_EQ(after, read ? device : before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SearchProbeTest,
                         ::testing::Combine(::testing::ValuesIn(kKinds),
                                            ::testing::Values(CONNECTION_SERIAL, CONNECTION_NETWORK)),
                         [](const ::testing::TestParamInfo<SearchProbeTest::ParamType>& info) {
                             const bool serial = std::get<1>(info.param) == CONNECTION_SERIAL;
                             return KindName(std::get<0>(info.param)) + (serial ? "_SerialSearch" : "_NetworkSearch");
                         });

class LateRawSendTest : public OwedRepliesTest, public ::testing::WithParamInterface<std::tuple<ControllerKind, int>>
{
protected:
    // A raw status read: true when the wait said it was done.
    bool RawStatusRead(QByteArray& reply)
    {
        reply.fill('\0', 4096);
        controller->SetBuffersForRawSend("RT\r", 3, reply.data(), reply.size(), "T!\r", 3);
        return Transact(controller, TRANSACTION_RAW_SEND);
    }
};

// A device later than one handshake try answers the other tries after the
// first: those answers came before the device's reply and were taken for
// it ("+\r" in the reply buffer, the wait done).
TEST_P(LateRawSendTest, TheReplyBufferHoldsTheDevicesReplyOrTheWaitFails)
{
    Start(std::get<0>(GetParam()));
    QByteArray expected;
    ASSERT_TRUE(RawStatusRead(expected));
    ASSERT_TRUE(expected.startsWith("TE#")) << expected.left(40).constData();
    expected.truncate(expected.indexOf("T!\r") + 3);

    ControllerFaults late;
    late.replyDelayMs = std::get<1>(GetParam());
    simulator.SetFaults(0, late);
    api->SetOperationTimeout(5.0);
    QByteArray reply;
    if (RawStatusRead(reply)) {
        EXPECT_EQ(reply.left(expected.size()), expected) << "the reply buffer holds something else";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LateRawSendTest,
                         ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::Values(150, 300)),
                         [](const ::testing::TestParamInfo<LateRawSendTest::ParamType>& info) {
                             return KindName(std::get<0>(info.param)) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "ms";
                         });

enum class AfterTimeOut
{
    READ_AGAIN,
    RECONNECT
};

class ShortTimeOutTest : public OwedRepliesTest,
                         public ::testing::WithParamInterface<std::tuple<ControllerKind, int, AfterTimeOut>>
{
};

// Reads this many times at most before the device's values show: settling
// what the timed-out read left owed takes some of them.
constexpr int kReadTries = 20;

// A read that ran out of time on a late device left its reply owed; with
// a time-out below the settle's quiet moment every later exchange gave up
// settling, also once the device answered at once and after reconnecting.
TEST_P(ShortTimeOutTest, ALaterReadShowsTheDevicesValues)
{
    const auto [kind, timeoutMs, after] = GetParam();
    Start(kind);
    ControllerFaults late;
    late.replyDelayMs = 400;
    simulator.SetFaults(0, late);
    // The handshake waits for the late "+", then the read runs out of time.
    api->SetOperationTimeout(2.0);
    ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL));
    api->SetOperationTimeout(timeoutMs / 1000.0);
    ASSERT_FALSE(controller->WaitForTransaction());
    simulator.SetFaults(0, ControllerFaults());

    if (after == AfterTimeOut::RECONNECT) {
        // Once the device has sent all it owed, a new connection owes
        // nothing: its first read goes through.
        ASSERT_TRUE(simulator.WaitUntil([&] { return simulator.UnsentAnswerBytes(0) == 0; }, ScaledMs(5000)));
        MoveDeviceOn(MovedOnAgainState);
        controller->Disconnect();
        ASSERT_TRUE(controller->Connect());
        EXPECT_TRUE(Transact(controller, TRANSACTION_READ_ALL)) << "the first read after reconnecting failed";
    } else {
        MoveDeviceOn(MovedOnAgainState);
        bool read = false;
        int tries = 0;
        while (!read && tries < kReadTries) {
            ++tries;
            read = Transact(controller, TRANSACTION_READ_ALL);
        }
        EXPECT_TRUE(read) << "no read of " << kReadTries << " showed the device's values";
    }
    EXPECT_DOUBLE_EQ(controller->GetTemperature(), 47.0);
    api->SetOperationTimeout(5.0);
    const std::string shown = ModelSnapshot(*controller);
    EXPECT_EQ(shown, DeviceValues());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShortTimeOutTest,
                         ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::Values(100, 300),
                                            ::testing::Values(AfterTimeOut::READ_AGAIN, AfterTimeOut::RECONNECT)),
                         [](const ::testing::TestParamInfo<ShortTimeOutTest::ParamType>& info) {
                             const bool again = std::get<2>(info.param) == AfterTimeOut::READ_AGAIN;
                             return KindName(std::get<0>(info.param)) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "ms_" +
                                    (again ? "ReadAgain" : "Reconnect");
                         });

} // namespace
