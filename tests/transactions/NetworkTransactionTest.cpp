// Every transaction type against a simulated network controller over TCP
// 30313, driven through the controller interface and the exported functions
// as a host drives them. Runs inside the private network namespace.
#include "SimulatedController.h"
#include "TimeBounds.h"

#include "api/Handles.h"
#include "model/ILuLighthead.h"
#include "model/ILuSignatureBase.h"
#include "model/IRangeValue.h"
#include "simulator/LightheadImage.h"

#include <QElapsedTimer>
#include <QThread>

#include <climits>

#include <lucor/LucorSDK.h>

using namespace lucor;
using namespace lucor::sim;
using namespace lucor::test;

namespace {

using Lines = QList<QByteArray>;

// Fixture with a single simulated network controller at index 0, started before each test and
// wrapped by a controller that must report itself connectable; analog ID 17 is set so a read-all
// can check that it comes back as a status entry.
class NetworkTransactionTest : public SimulatedControllerTest
{
protected:
    void SetUp() override
    {
        SimulatedControllerTest::SetUp();
        ControllerConfig config = DefaultNetworkConfig(0);
        config.analogId = 17;
        // The first controller added is expected at index 0, which every later simulator call in
        // these tests uses; on failure the simulator's last error is printed.
        ASSERT_EQ(simulator.AddNetworkController(config), 0) << qPrintable(simulator.LastError());
        ASSERT_TRUE(simulator.Start()) << qPrintable(simulator.LastError());
        controller = AddController(0);
        ASSERT_TRUE(controller->IsConnectable());
    }

    // Connects, then drops whatever the simulator has received and whatever messages are held so
    // far, so the next TakeLines(0) shows only the test's own lines; a connect message delivered
    // later by the worker can still arrive after this.
    void ConnectAndTakeLines()
    {
        ASSERT_TRUE(controller->Connect());
        TakeLines(0);
        messages.Take();
    }

    // Read from the simulator's current config on each call, so after SetConfig plugs in another
    // lighthead it yields that lighthead's id, in the byte-vector form GetSignature()->GetId() is
    // compared with.
    std::vector<unsigned char> SimulatedLightheadId() const
    {
        const QByteArray id = simulator.Config(0).lighthead.id;
        return std::vector<unsigned char>(id.begin(), id.end());
    }

    // The static_cast picks the ILuController base first, so the handle is made from that
    // interface pointer rather than from the concrete controller.
    lucor_ILuController* Handle() { return HandleCast<lucor_ILuController>(static_cast<ILuController*>(controller)); }

    CLuControllerNWLUX* controller = nullptr;
};

TEST_F(NetworkTransactionTest, ConnectAndDisconnect)
{
    EXPECT_TRUE(lucor_ILuController_Connect(Handle()));
    EXPECT_TRUE(lucor_ILuController_IsConnected(Handle()));
    // WaitUntil polls the condition for up to 2000 ms, since the simulator sees the TCP connection
    // on its own thread.
    EXPECT_TRUE(simulator.WaitUntil([&] { return simulator.OpenConnections(0) == 1; }, 2000));
    EXPECT_TRUE(simulator.ReceivedBytes(0).isEmpty()) << "a connect sends nothing";

    lucor_ILuController_Disconnect(Handle());
    EXPECT_FALSE(lucor_ILuController_IsConnected(Handle()));
    EXPECT_TRUE(simulator.WaitUntil([&] { return simulator.OpenConnections(0) == 0; }, 2000));
    // Running an empty job on the worker and waiting for it means every message the worker queued
    // before it has been handed to the collector.
    RunOnWorker(api, [] {}); // the messages have been delivered
    EXPECT_EQ(messages.TakeTexts("LucorAPI"),
              (std::vector<std::string>{"Connected to device.", "Disconnected from device."}));
    // After the disconnect a begin is refused outright instead of opening a connection itself.
    EXPECT_FALSE(controller->BeginTransaction(TRANSACTION_READ_ALL)) << "not connected";
}

// A second connect finds the connection open: the read that the timer
// finished meanwhile is still there for the host to collect.
TEST_F(NetworkTransactionTest, ConnectOnAnOpenConnectionKeepsAFinishedRead)
{
    ConnectAndTakeLines();
    RunOnWorker(api, [] {}); // the first connect's message has been delivered
    messages.Take();
    ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL));
    QElapsedTimer clock;
    clock.start();
    // No WaitForTransaction here: the worker's timer alone must finish the read, polled every 10
    // ms for at most a scaled 3 s.
    while (!controller->IsTransactionDone() && clock.elapsed() < ScaledMs(3000))
        QThread::msleep(10);
    ASSERT_TRUE(controller->IsTransactionDone());

    // The connection is still open, so this connect must neither reset the finished read nor
    // reconnect.
    EXPECT_TRUE(controller->Connect());
    EXPECT_TRUE(controller->IsTransactionDone());
    EXPECT_EQ(controller->GetTransaction(), TRANSACTION_READ_ALL);
    ASSERT_TRUE(controller->WaitForTransaction());
    EXPECT_DOUBLE_EQ(controller->GetTemperature(), 32.5);
    EXPECT_EQ(controller->GetTriggerIndex(2), 2);
    // The lines hold only the read-all (with "RL" for the first-seen lighthead); the second
    // connect added none.
    EXPECT_EQ(TakeLines(0), (Lines{"+\r", "RA\r", "RL\r", "-\r"})) << "the connect sent nothing";
    RunOnWorker(api, [] {});
    // A single "Connected" message: the connect on an open connection reports nothing.
    EXPECT_EQ(messages.TakeTexts("LucorAPI"), (std::vector<std::string>{"Connected to device."}));
    EXPECT_EQ(simulator.AcceptedConnections(0), 1);
}

TEST_F(NetworkTransactionTest, ReadAllAsksForTheLightheadOnlyWhenItIsNew)
{
    ConnectAndTakeLines();
    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
    // The first read-all has never seen this lighthead, so after "RA" it also asks for the
    // lighthead with "RL".
    EXPECT_EQ(TakeLines(0), (Lines{"+\r", "RA\r", "RL\r", "-\r"}));

    // What the device holds, in the model's units.
    EXPECT_EQ(controller->GetRunningMode(), RUNNING_MODE_OFF);
    EXPECT_EQ(controller->GetTriggerEdge(), 1);
    // Times come back in seconds: the device's delay of 2 for input 3 reads as 2e-6 s, matching
    // the microsecond fields of the "PT" lines below.
    EXPECT_NEAR(controller->GetTriggerDelayTime(3)->GetValue(), 2e-6, 1e-12);
    EXPECT_NEAR(controller->GetTriggerOffTime(3)->GetValue(), 200e-6, 1e-12);
    EXPECT_EQ(controller->GetTriggerIndex(2), 2);
    EXPECT_DOUBLE_EQ(controller->GetVoltageOutputParams(0)->GetValue(), 5.0);
    EXPECT_DOUBLE_EQ(controller->GetTemperature(), 32.5);
    EXPECT_DOUBLE_EQ(controller->GetInputVoltage(), 24.0);
    ASSERT_EQ(controller->GetStatusInfoCount(), 1);
    EXPECT_EQ(controller->GetStatusInfoName(0), "Analog ID");
    EXPECT_EQ(controller->GetStatusInfoValue(0), "17");

    ASSERT_EQ(controller->GetSignatureCount(), 1);
    EXPECT_EQ(controller->GetSignature(0)->GetId(), SimulatedLightheadId());
    ASSERT_EQ(controller->GetLightheadCount(), 1);
    ILuLighthead* lighthead = controller->GetLighthead(0);
    EXPECT_EQ(lighthead->GetModel(), "RL-630-4");
    ASSERT_EQ(lighthead->GetCircuitCount(), 4);
    // The lighthead and circuit pointers are kept to check below that a read of the same lighthead
    // leaves these objects in place.
    const ILuLightheadCircuit* circuit = lighthead->GetCircuit(0);

    // The same lighthead again: its pages are not read, its objects stay.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
    const qint64 elapsed = clock.elapsed();
    // Same signature as before, so no "RL" is sent.
    EXPECT_EQ(TakeLines(0), (Lines{"+\r", "RA\r", "-\r"}));
    EXPECT_EQ(controller->GetLighthead(0), lighthead);
    EXPECT_EQ(controller->GetLighthead(0)->GetCircuit(0), circuit);
    // The answer is there at once; what the read may add is its line polls.
    EXPECT_LT(elapsed, ScaledMs(500)) << "a read-all of a device that answers at once";

    // Another lighthead plugged in.
    ControllerConfig config = simulator.Config(0);
    // A lighthead with another id and two circuits; the changed signature makes the next read-all
    // ask for it again.
    config.lighthead = DefaultLighthead(2, 0x777777);
    simulator.SetConfig(0, config);
    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
    EXPECT_EQ(TakeLines(0), (Lines{"+\r", "RA\r", "RL\r", "-\r"}));
    EXPECT_EQ(controller->GetSignature(0)->GetId(), SimulatedLightheadId());
    ASSERT_EQ(controller->GetLightheadCount(), 1);
    EXPECT_EQ(controller->GetLighthead(0)->GetCircuitCount(), 2);

    // And unplugged.
    config.lighthead = LightheadImage();
    simulator.SetConfig(0, config);
    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
    EXPECT_EQ(TakeLines(0), (Lines{"+\r", "RA\r", "-\r"}));
    EXPECT_EQ(controller->GetLightheadCount(), 0);
    EXPECT_EQ(controller->GetSignatureCount(), 0);
}

TEST_F(NetworkTransactionTest, WriteSendsTheHeldParametersAndReadsBack)
{
    ConnectAndTakeLines();
    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
    TakeLines(0);

    controller->SetRunningMode(RUNNING_MODE_CONTINUOUS);
    // Edge 2 in the model goes out as "PE#1"; the read-back below turns the device's 1 into 2
    // again.
    controller->SetTriggerEdge(2);
    // 10e-6, 100e-6 and 1000e-6 s go out in microseconds as "PT#0#10#100#1000"; inputs 1 to 3 keep
    // what the read-all brought, "#2#1#200".
    controller->GetTriggerDelayTime(0)->SetValue(10e-6);
    controller->GetTriggerOnTime(0)->SetValue(100e-6);
    controller->GetTriggerOffTime(0)->SetValue(1000e-6);
    controller->SetTriggerMode(1, 0);
    // 24.99 V is sent as "PO#0#24#0", so the read-back below gives 24.0 rather than the value set
    // here.
    controller->GetVoltageOutputParams(0)->SetValue(24.99);
    // Amps go out as milliamps: 0.35 gives 350, 0.3506 gives 351 and 0.3504 gives 350.
    const double currents[] = {0.35, 0.3506, 0.3504, 0.2};
    for (int i = 0; i < 4; ++i)
        controller->GetCurrentOutputParams(i)->SetValue(currents[i]);
    // Trigger index -1 goes out as "PI#3#255" and reads back as -1.
    controller->SetTriggerIndex(3, -1);
    // A device message queued to arrive with the write's answer; the controller must pass it on as
    // the "Controller" text checked below.
    simulator.QueueDeviceMessage(0, DeviceMessage{1, 1004, 2, 0});

    ASSERT_TRUE(Transact(controller, TRANSACTION_WRITE_PARAMS));
    EXPECT_EQ(TakeLines(0), (Lines{"+\r",
                                   "PE#1\r",
                                   "PT#0#10#100#1000\r",
                                   "PN#0#1\r",
                                   "PT#1#2#1#200\r",
                                   "PN#1#0\r",
                                   "PT#2#2#1#200\r",
                                   "PN#2#1\r",
                                   "PT#3#2#1#200\r",
                                   "PN#3#1\r",
                                   "PO#0#24#0\r",
                                   "PC#0#350\r",
                                   "PI#0#0\r",
                                   "PC#1#351\r",
                                   "PI#1#1\r",
                                   "PC#2#350\r",
                                   "PI#2#2\r",
                                   "PC#3#200\r",
                                   "PI#3#255\r",
                                   "PM#0#2\r",
                                   "SP\r",
                                   "-\r"}));
    const ControllerState state = simulator.State(0);
    // "SP" is the store command, so the simulator counts exactly one store.
    EXPECT_EQ(state.storeCount, 1);
    EXPECT_EQ(state.runningModeCode, 2);
    EXPECT_EQ(state.currentOutputs[1].currentMa, 351);
    EXPECT_EQ(state.currentOutputs[3].triggerIndex, 255);
    RunOnWorker(api, [] {});
    EXPECT_EQ(
        messages.TakeTexts("Controller"),
        std::vector<std::string>{"On time on trigger input 2 limited because it exceeds maximum On time allowed."})
        << "the device's report that came with the write's answer";

    // Read back into a model set to its defaults first.
    controller->ResetParamsToDefault();
    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
    EXPECT_EQ(TakeLines(0), (Lines{"+\r", "RA\r", "-\r"}));
    EXPECT_EQ(controller->GetRunningMode(), RUNNING_MODE_CONTINUOUS);
    EXPECT_EQ(controller->GetTriggerEdge(), 2);
    EXPECT_NEAR(controller->GetTriggerOnTime(0)->GetValue(), 100e-6, 1e-12);
    EXPECT_EQ(controller->GetTriggerMode(1), 0);
    EXPECT_DOUBLE_EQ(controller->GetVoltageOutputParams(0)->GetValue(), 24.0);
    EXPECT_NEAR(controller->GetCurrentOutputParams(1)->GetValue(), 0.351, 1e-12);
    EXPECT_EQ(controller->GetTriggerIndex(3), -1);
}

TEST_F(NetworkTransactionTest, StatusAndParameterReadsKeepWhatTheOtherBrought)
{
    ConnectAndTakeLines();
    ControllerState state = simulator.State(0);
    state.temperature = 41.5;
    state.inputVoltage = 23.25;
    state.maxInputPower = 55.5;
    state.faultCode = 3;
    state.triggerInputs[2].eventCount = 7;
    state.voltageOutputs[0].optimalVoltage = 12.5;
    state.voltageOutputs[0].measuredVoltage = 12.25;
    // The device reports load current in milliamps: 12.5 mA reads as 0.0125 A.
    state.currentOutputs[1].loadCurrentMa = 12.5;
    state.currentOutputs[1].loadVoltage = 3.5;
    state.currentOutputs[1].currentMa = 800;
    simulator.SetState(0, state);

    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_STATUS));
    EXPECT_EQ(TakeLines(0), (Lines{"+\r", "RT\r", "-\r"}));
    EXPECT_DOUBLE_EQ(controller->GetTemperature(), 41.5);
    EXPECT_DOUBLE_EQ(controller->GetInputVoltage(), 23.25);
    EXPECT_DOUBLE_EQ(controller->GetMaxInputPower(), 55.5);
    EXPECT_EQ(controller->GetFaultCode(), 3);
    EXPECT_EQ(controller->GetTriggerEventCount(2), 7);
    EXPECT_DOUBLE_EQ(controller->GetVoltageOutputOptimal(0), 12.5);
    EXPECT_DOUBLE_EQ(controller->GetVoltageOutputMeasure(0), 12.25);
    EXPECT_DOUBLE_EQ(controller->GetLoadCurrentMeasure(1), 0.0125);
    EXPECT_DOUBLE_EQ(controller->GetLoadVoltageMeasure(1), 3.5);
    // No read-all has run, so the output's parameter is still at 0.0; the 800 mA set above arrives
    // only with the parameter read.
    EXPECT_DOUBLE_EQ(controller->GetCurrentOutputParams(1)->GetValue(), 0.0) << "no parameter lines in a status read";

    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_PARAMS));
    EXPECT_EQ(TakeLines(0), (Lines{"+\r", "RP\r", "-\r"}));
    EXPECT_DOUBLE_EQ(controller->GetCurrentOutputParams(1)->GetValue(), 0.8);
    // The parameter read keeps the status values of the earlier status read instead of clearing
    // them.
    EXPECT_DOUBLE_EQ(controller->GetTemperature(), 41.5) << "status of the earlier read, imported again";
    EXPECT_EQ(controller->GetFaultCode(), 3);
}

TEST_F(NetworkTransactionTest, TriggerActiveReadAndWrite)
{
    ConnectAndTakeLines();
    ASSERT_TRUE(controller->IsTriggerActiveAvailable());
    ControllerState state = simulator.State(0);
    state.triggerInputs[1].active = 0;
    // Mode 0 on input 2 does not clear its active flag: the read below still gives 1 for it.
    state.triggerInputs[2].mode = 0;
    simulator.SetState(0, state);

    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_TRIGGER_ACTIVE));
    EXPECT_EQ(TakeLines(0), (Lines{"+\r", "RN\r", "-\r"}));
    const int read[] = {1, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(controller->GetTriggerActive(i), read[i]) << i;

    controller->SetTriggerActive(0, 0);
    controller->SetTriggerActive(1, 1);
    ASSERT_TRUE(Transact(controller, TRANSACTION_WRITE_TRIGGER_ACTIVE));
    // The write sends an "N#index#value" line for each of the four inputs, in index order,
    // including those left unchanged.
    EXPECT_EQ(TakeLines(0), (Lines{"+\r", "N#0#0\r", "N#1#1\r", "N#2#1\r", "N#3#1\r", "-\r"}));
    state = simulator.State(0);
    const int written[] = {0, 1, 1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(state.triggerInputs[static_cast<size_t>(i)].active, written[i]) << i;
}

TEST_F(NetworkTransactionTest, RawSend)
{
    ConnectAndTakeLines();
    const QByteArray command = "RT\r";
    const QByteArray marker = "T!";
    // Filled with 0xAA so any byte the raw send does not write stays visible.
    QByteArray whole(4096, '\xAA');
    lucor_ILuController_SetBuffersForRawSend(Handle(), command.constData(), command.size(), whole.data(), whole.size(),
                                             marker.constData(), marker.size());
    ASSERT_TRUE(lucor_ILuController_BeginTransaction(Handle(), TRANSACTION_RAW_SEND));
    ASSERT_TRUE(lucor_ILuController_WaitForTransaction(Handle()));
    EXPECT_EQ(TakeLines(0), (Lines{"+\r", "RT\r", "-\r"}));
    // The reply ends with the marker's line "T!\r"; everything behind it must be untouched.
    const int end = whole.indexOf("T!\r");
    ASSERT_GT(end, 0);
    EXPECT_TRUE(whole.startsWith("TE#0\rTH#32.5\r"));
    EXPECT_EQ(whole.mid(end + 3), QByteArray(whole.size() - end - 3, '\xAA')) << "the reply and nothing more";
    const QByteArray reply = whole.left(end + 3);

    // A reply buffer smaller than the reply gets its head.
    QByteArray head(16, '\0');
    // A 16-byte buffer: the reply is cut to what fits rather than refused.
    lucor_ILuController_SetBuffersForRawSend(Handle(), command.constData(), command.size(), head.data(), head.size(),
                                             marker.constData(), marker.size());
    ASSERT_TRUE(Transact(controller, TRANSACTION_RAW_SEND));
    EXPECT_EQ(head, reply.left(16));

    // The buffers served one transaction: a raw send begun without new ones
    // sends nothing, finds its empty marker and copies nothing.
    head.fill('\0');
    // The buffers are not reused: this raw send only exchanges the two handshakes and writes
    // nothing into the buffer.
    ASSERT_TRUE(Transact(controller, TRANSACTION_RAW_SEND));
    EXPECT_EQ(TakeLines(0), (Lines{"+\r", "RT\r", "-\r", "+\r", "-\r"}));
    EXPECT_EQ(head, QByteArray(16, '\0'));
}

// A type is one transaction: a host that asks for a write and a status read
// at once, or for a bit no transaction uses, must not be told that anything
// was done. The controller offers all eight types here.
TEST_F(NetworkTransactionTest, BeginRefusesATypeThatIsNotOneTransaction)
{
    ConnectAndTakeLines();
    // All eight type bits are available, so each refusal below comes from the value, not from what
    // the controller offers.
    ASSERT_EQ(lucor_ILuController_GetAvailableTransactionTypes(Handle()), 0xFF);
    // Zero, combinations of two or more bits, values above the eight bits and negative values;
    // none names a single transaction.
    for (const int type : {0, 3, 20, 48, 96, 192, 255, -1, 256, 257, 0x1010, 1 << 30, INT_MIN, INT_MIN | 1}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(lucor_ILuController_BeginTransaction(Handle(), type));
        // A refused begin leaves no transaction behind for done or wait to report on.
        EXPECT_EQ(lucor_ILuController_GetTransaction(Handle()), 0) << "nothing recorded";
        EXPECT_FALSE(lucor_ILuController_IsTransactionDone(Handle()));
        EXPECT_FALSE(lucor_ILuController_WaitForTransaction(Handle()));
    }
    // Anything sent would arrive before the answer to a read that follows.
    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_STATUS));
    EXPECT_EQ(TakeLines(0), (Lines{"+\r", "RT\r", "-\r"})) << "nothing sent for the refused types";
}

TEST_F(NetworkTransactionTest, SoftwareTrigger)
{
    ConnectAndTakeLines();
    // The controller has four trigger inputs, so -1, 4 and 1000 are out of range and send nothing.
    for (int index : {-1, 4, 1000})
        EXPECT_FALSE(lucor_ILuController_SendSoftwareTrigger(Handle(), index)) << "no trigger input " << index;
    EXPECT_TRUE(lucor_ILuController_SendSoftwareTrigger(Handle(), 1));
    EXPECT_TRUE(simulator.WaitForLine(0, "XT#1\r", 2000));
    EXPECT_TRUE(simulator.WaitUntil([&] { return simulator.State(0).triggerInputs[1].eventCount == 1; }, 2000));
    // The trigger goes out on its own, without the "+" and "-" lines that bracket a transaction.
    EXPECT_EQ(TakeLines(0), (Lines{"XT#1\r"})) << "no handshake around a trigger";

    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_STATUS));
    // The count the simulator raised for input 1 is read back; input 0 stays at zero.
    EXPECT_EQ(controller->GetTriggerEventCount(1), 1);
    EXPECT_EQ(controller->GetTriggerEventCount(0), 0);
}

TEST_F(NetworkTransactionTest, SilentOrSlowDeviceTimesOutAndTheControllerStaysUsable)
{
    ConnectAndTakeLines();
    // Short enough that a silent device makes a begin give up within half a second.
    api->SetOperationTimeout(0.5);

    // Silent: the opening handshake finds no "+", so nothing else is sent.
    ControllerFaults faults;
    faults.silent = true;
    simulator.SetFaults(0, faults);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(controller->BeginTransaction(TRANSACTION_READ_ALL));
    // Handshake tries of 0.1 s are repeated until the 0.5 s time-out is used up, so at least 400
    // ms pass.
    EXPECT_GE(clock.elapsed(), 400) << "tries of 0.1 s for as long as the time-out lasts";
    EXPECT_LT(clock.elapsed(), 500 + ScaledMs(1000));
    EXPECT_EQ(controller->GetTransaction(), 0);
    const Lines sent = TakeLines(0);
    ASSERT_FALSE(sent.isEmpty());
    // Only "+" was ever sent: without its answer nothing else goes out.
    for (const QByteArray& line : sent)
        EXPECT_EQ(line, "+\r");

    // Slow: the read's answer comes after the wait has given up.
    faults = ControllerFaults();
    faults.replyDelayMs = 300;
    simulator.SetFaults(0, faults);
    // The begin runs under a long time-out so its handshake succeeds; the short one set next
    // applies only to the wait, which gives up before the 300 ms reply.
    api->SetOperationTimeout(10.0);
    ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_STATUS));
    api->SetOperationTimeout(0.2);
    clock.restart();
    EXPECT_FALSE(controller->WaitForTransaction());
    EXPECT_EQ(api->GetResult(), RESULT_TIMEOUT);
    EXPECT_LT(clock.elapsed(), ScaledMs(1000));
    // A given-up transaction is cleared and the state is back to idle.
    EXPECT_EQ(controller->GetTransaction(), 0);
    EXPECT_EQ(controller->GetState(), TRANSACTION_STATE_IDLE);

    // Once the late answers are through, the controller works as before.
    simulator.SetFaults(0, ControllerFaults());
    // Time for the late replies to arrive, so the next read starts with them already through.
    QThread::msleep(800);
    api->SetOperationTimeout(10.0);
    EXPECT_TRUE(controller->IsConnected());
    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
    EXPECT_DOUBLE_EQ(controller->GetTemperature(), 32.5);
    // One lighthead again, as in the first read-all after connecting.
    EXPECT_EQ(controller->GetLightheadCount(), 1);
}

} // namespace
