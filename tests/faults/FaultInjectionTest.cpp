// Fault injection end to end: every fault switch of the simulated controller
// against every transaction type, the search, connect and disconnect. A
// healthy twin of the controller, holding the same values, does the same
// operation first and shows what a success must give. Each case must end
// within the operation time-out plus the fixed waits; a success must equal
// the twin's (after answer lines that the fault damaged and the reader
// skipped, each value must be the twin's or the one before), a failure must
// be a false result (or, for connect and disconnect, a log message) and
// leave the object model as it was; and the controller must work again once
// its device behaves. Runs inside the
// private network namespace.
#include "ModelSnapshot.h"
#include "MovedOnState.h"
#include "SearchAgain.h"
#include "SimulatedController.h"
#include "TimeBounds.h"

#include "controllers/ILuPhysOutput.h"
#include "controllers/ILuTiming.h"
#include "model/IRangeValue.h"

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <sstream>
#include <tuple>

using namespace lucor;
using namespace lucor::sim;
using namespace lucor::test;

namespace {

struct FaultCase
{
    const char* name;
    std::function<void(ControllerFaults&)> set;
    // The fault damages answer lines, which a read skips as unreadable: a
    // read that still succeeds may leave those fields as they were.
    bool damagesLines = false;
    // The fault damages lines that a read takes, so every read fails.
    bool failsReads = false;
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

enum class Operation
{
    TRANSACTION,
    SEARCH,
    CONNECT,
    DISCONNECT
};

struct OperationCase
{
    const char* name;
    Operation operation;
    int transaction;
};

void PrintTo(const OperationCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr double kTimeout = 0.5;
// The closing exchange takes at least one attempt of 0.1 s and a timer pass
// may hold the worker for its 0.05 s; a search refreshes the listed
// controllers within 1 s, then polls its three broadcasts for 0.6 s.
constexpr double kCloseAttempt = 0.1;
constexpr double kTimerPass = 0.05;
constexpr double kSearchSchedule = 1.0 + 0.7 + 0.05;
// What a busy machine may add (more under the sanitizers).
constexpr double kSlack = 1.5;

double BoundSeconds(Operation operation)
{
    switch (operation) {
    case Operation::TRANSACTION:
        // Begin and wait each have their own clock.
        return 2 * kTimeout + kCloseAttempt + kTimerPass + kSlack * TimeScale();
    case Operation::SEARCH:
        return kSearchSchedule + kSlack * TimeScale();
    default:
        return kTimeout + kTimerPass + kSlack * TimeScale();
    }
}

const char kRawCommand[] = "RT\r";
const char kRawMarker[] = "T!";

// The parameters a device holds, as text.
std::string DeviceParameters(const ControllerState& s)
{
    std::ostringstream out;
    out << "mode=" << s.runningModeCode << " edge=" << s.triggerEdgeCode << '\n';
    for (const TriggerInput& t : s.triggerInputs)
        out << "trigger " << t.delayUs << '/' << t.onTimeUs << '/' << t.offTimeUs << " mode=" << t.mode
            << " active=" << t.active << '\n';
    for (const VoltageOutput& v : s.voltageOutputs)
        out << "supply " << v.voltage << " autosense=" << v.autosense << '\n';
    for (const CurrentOutput& c : s.currentOutputs)
        out << "channel " << c.currentMa << "mA trigger=" << c.triggerIndex << '\n';
    return out.str();
}

bool Contains(const std::vector<std::string>& texts, const std::string& prefix)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
}

class FaultInjectionTest : public SimulatedControllerTest,
                           public ::testing::WithParamInterface<std::tuple<FaultCase, OperationCase>>
{
protected:
    void SetUp() override
    {
        // A search must never reach the machine's own serial ports.
        ASSERT_TRUE(serialFolder.IsValid());
        SimulatedControllerTest::SetUp();
        ControllerConfig config = DefaultNetworkConfig(0);
        ControllerConfig twinConfig = DefaultNetworkConfig(1);
        twinConfig.lighthead = config.lighthead;
        ASSERT_EQ(simulator.AddNetworkController(config), 0) << qPrintable(simulator.LastError());
        ASSERT_EQ(simulator.AddNetworkController(twinConfig), 1) << qPrintable(simulator.LastError());
        ASSERT_TRUE(simulator.Start()) << qPrintable(simulator.LastError());
        faulty = AddController(0);
        twin = AddController(1);
        for (CLuControllerNWLUX* c : {faulty, twin}) {
            ASSERT_TRUE(c->Connect());
            ASSERT_TRUE(Transact(c, TRANSACTION_READ_ALL));
        }
        ASSERT_EQ(ModelSnapshot(*faulty), ModelSnapshot(*twin));
    }

    // Both devices move on from what the models hold, so that a read shows
    // whether it brought anything.
    void ChangeDevices()
    {
        const ControllerState state = MovedOnState(simulator.State(0));
        simulator.SetState(0, state);
        simulator.SetState(1, state);
    }

    // What a host sets before a write; within every limit, so that the
    // write's own check changes nothing.
    static void SetValues(ILuController& c, int transaction)
    {
        ILuTiming& timing = *c.GetTiming();
        if (transaction == TRANSACTION_WRITE_TRIGGER_ACTIVE) {
            for (int i = 0; i < timing.GetTriggerInputCount(); ++i)
                timing.SetTriggerActive(i, i % 2);
        } else {
            ILuPhysOutput& output = *c.GetPhysOutput();
            c.SetRunningMode(RUNNING_MODE_EXTERNAL_TRIGGER);
            timing.SetTriggerEdge(2);
            timing.SetTriggerMode(1, 0);
            timing.GetTriggerDelayTime(1)->SetValue(15e-6);
            timing.GetTriggerOnTime(1)->SetValue(120e-6);
            timing.GetTriggerOffTime(1)->SetValue(2e-3);
            output.GetCurrentOutputParams(0)->SetValue(0.1);
            output.SetTriggerIndex(0, 2);
            output.GetVoltageOutputParams(0)->SetValue(24.0);
            output.SetVoltageOutputAutosense(0, true);
        }
        c.CheckParams();
    }

    bool Run(const OperationCase& op, CLuControllerNWLUX& c)
    {
        switch (op.operation) {
        case Operation::TRANSACTION:
            if (op.transaction == TRANSACTION_RAW_SEND) {
                reply.fill('\0', 4096);
                c.SetBuffersForRawSend(kRawCommand, int(sizeof kRawCommand - 1), reply.data(), reply.size(), kRawMarker,
                                       int(sizeof kRawMarker - 1));
            }
            return Transact(&c, op.transaction);
        case Operation::SEARCH:
            return api->FindControllers(CONNECTION_NETWORK, "NWLUX");
        case Operation::CONNECT:
            return c.Connect();
        case Operation::DISCONNECT:
            c.Disconnect();
            return !c.IsConnected();
        }
        return false;
    }

    // The model of this controller as it imports the cleared record that a
    // read-all starts from.
    std::string ClearedModel()
    {
        const ControllerConfig config = simulator.Config(0);
        CLuControllerNWLUX cleared(api, nullptr);
        cleared.SetChannelCounts(config.currentOutputs, config.voltageOutputs, config.triggerInputs);
        cleared.SetControllerLimits(config.maxContinuousCurrentMa / 1000.0, config.maxPulseCurrentMa / 1000.0,
                                    config.minOutputVoltage, config.maxOutputVoltage);
        cleared.SetVersions(config.firmwareVersion.toStdString(), config.hardwareVersion.toStdString());
        cleared.ResetRanges();
        cleared.ImportParams(cleared.GetWorkRecord());
        return ModelSnapshot(cleared);
    }

    // The log messages delivered so far from the library itself.
    std::vector<std::string> ConnectionMessages()
    {
        RunOnWorker(api, [] {}); // messages follow the result
        return messages.TakeTexts("LucorAPI");
    }

    // The listed controller of the faulty device: the object of the test
    // when the search kept it or found it again, or a new one.
    CLuControllerNWLUX* ListedFaulty()
    {
        const std::string mac = simulator.Config(0).mac.toStdString();
        for (ILuController* c : api->GetAllControllers()) {
            std::string serial = c->GetSerialNumber();
            std::transform(serial.begin(), serial.end(), serial.begin(), ::toupper);
            if (serial == mac)
                return static_cast<CLuControllerNWLUX*>(c);
        }
        return nullptr;
    }

    // Once the device behaves, a fresh connection reads what it holds.
    void ExpectUsable(CLuControllerNWLUX* c)
    {
        ASSERT_NE(c, nullptr);
        simulator.SetFaults(0, ControllerFaults());
        api->SetOperationTimeout(10.0);
        c->Disconnect();
        ASSERT_TRUE(c->Connect());
        ASSERT_TRUE(Transact(c, TRANSACTION_READ_ALL));
        simulator.SetState(1, simulator.State(0));
        ASSERT_TRUE(Transact(twin, TRANSACTION_READ_ALL));
        EXPECT_EQ(ModelSnapshot(*c), ModelSnapshot(*twin));
    }

    CLuControllerNWLUX* faulty = nullptr;
    CLuControllerNWLUX* twin = nullptr;
    QByteArray reply;
};

TEST_P(FaultInjectionTest, EndsInTimeAndReportsOnlyWhatHappened)
{
    const FaultCase& fault = std::get<0>(GetParam());
    const OperationCase& op = std::get<1>(GetParam());
    const bool read = op.operation == Operation::TRANSACTION && op.transaction != TRANSACTION_WRITE_PARAMS &&
                      op.transaction != TRANSACTION_WRITE_TRIGGER_ACTIVE && op.transaction != TRANSACTION_RAW_SEND;
    const bool write = op.transaction == TRANSACTION_WRITE_PARAMS || op.transaction == TRANSACTION_WRITE_TRIGGER_ACTIVE;

    // The healthy twin shows what a success gives.
    ChangeDevices();
    if (write) {
        SetValues(*faulty, op.transaction);
        SetValues(*twin, op.transaction);
    }
    if (op.operation == Operation::CONNECT)
        faulty->Disconnect();
    api->SetOperationTimeout(kTimeout);
    if (op.operation == Operation::TRANSACTION) {
        api->SetOperationTimeout(10.0);
        ASSERT_TRUE(Run(op, *twin)) << "the healthy twin";
        api->SetOperationTimeout(kTimeout);
    }
    const std::string twinModel = ModelSnapshot(*twin);
    const std::string before = ModelSnapshot(*faulty);
    const int storedBefore = simulator.State(0).storeCount;
    ConnectionMessages();

    ControllerFaults faults;
    fault.set(faults);
    simulator.SetFaults(0, faults);
    QElapsedTimer clock;
    clock.start();
    const bool succeeded = Run(op, *faulty);
    const double seconds = double(clock.elapsed()) / 1000.0;
    EXPECT_LE(seconds, BoundSeconds(op.operation));
    EXPECT_EQ(faulty->GetState(), TRANSACTION_STATE_IDLE);
    EXPECT_EQ(faulty->GetTransaction(), 0);

    switch (op.operation) {
    case Operation::TRANSACTION:
        if (read && fault.failsReads) {
            EXPECT_FALSE(succeeded) << "a read of lines it cannot read fails";
        }
        if (read && succeeded && fault.damagesLines) {
            const std::string after = ModelSnapshot(*faulty);
            EXPECT_TRUE(EachValueFromOneOf(after, {before, twinModel, ClearedModel()}))
                << "a read of damaged lines takes nothing that the device did not send\n"
                << after << "before:\n"
                << before << "device:\n"
                << twinModel;
        } else if (read) {
            EXPECT_EQ(ModelSnapshot(*faulty), succeeded ? twinModel : before)
                << (succeeded ? "a success reads what the device holds" : "a failed read changes nothing");
        } else {
            EXPECT_EQ(ModelSnapshot(*faulty), before) << "a write changes nothing in the model";
        }
        if (write && succeeded) {
            EXPECT_EQ(DeviceParameters(simulator.State(0)), DeviceParameters(simulator.State(1)));
            if (op.transaction == TRANSACTION_WRITE_PARAMS) {
                EXPECT_EQ(simulator.State(0).storeCount, storedBefore + 1);
            }
        }
        if (op.transaction == TRANSACTION_RAW_SEND && succeeded) {
            EXPECT_TRUE(reply.contains(kRawMarker)) << "a raw send ends only at its marker";
        }
        break;
    case Operation::CONNECT: {
        const std::vector<std::string> texts = ConnectionMessages();
        EXPECT_EQ(faulty->IsConnected(), succeeded);
        EXPECT_TRUE(Contains(texts, succeeded ? "Connected to device." : "Could not connect to device."));
        EXPECT_EQ(ModelSnapshot(*faulty), before);
        break;
    }
    case Operation::DISCONNECT:
        EXPECT_TRUE(succeeded);
        EXPECT_TRUE(Contains(ConnectionMessages(), "Disconnected from device."));
        EXPECT_EQ(ModelSnapshot(*faulty), before);
        break;
    case Operation::SEARCH: {
        EXPECT_TRUE(succeeded) << "a search that began reports success";
        const std::vector<ILuController*>& listed = api->GetAllControllers();
        EXPECT_NE(std::find(listed.begin(), listed.end(), twin), listed.end()) << "the healthy twin stays";
        for (ILuController* c : listed) {
            // Kept by the refresh, the faulty one still connected.
            if (c == twin || (c == faulty && c->IsConnected())) {
                EXPECT_EQ(ModelSnapshot(*c), c == faulty ? before : twinModel) << "a refresh reads nothing";
            } else {
                // Dropped and found again (its own object back, or a new
                // one): described as the device describes itself.
                const ControllerConfig config = simulator.Config(0);
                const int count = faults.reportedCount ? int(*faults.reportedCount) : 4;
                EXPECT_EQ(c->GetControllerModel(), config.model.toStdString());
                EXPECT_EQ(c->GetConnectionParam(0), config.address.toStdString());
                EXPECT_EQ(c->GetPhysOutput()->GetCurrentOutputsCount(), count);
                EXPECT_EQ(c->GetTiming()->GetTriggerInputCount(), count);
                EXPECT_EQ(c->GetUserDefinedName(), config.name.toStdString());
            }
        }
        break;
    }
    }

    CLuControllerNWLUX* again = faulty;
    if (op.operation == Operation::SEARCH) {
        simulator.SetFaults(0, ControllerFaults());
        if (!ListedFaulty()) {
            SearchUntilListed([&] { return api->FindControllers(CONNECTION_NETWORK, "NWLUX"); },
                              [&] { return ListedFaulty() != nullptr; });
        }
        again = ListedFaulty();
    }
    ExpectUsable(again);
}

const FaultCase kFaults[] = {
    {"None", [](ControllerFaults&) {}},
    {"Silent", [](ControllerFaults& f) { f.silent = true; }},
    {"NoHandshakeAnswer", [](ControllerFaults& f) { f.noHandshakeAnswer = true; }},
    {"LateAnswers", [](ControllerFaults& f) { f.replyDelayMs = 60; }},
    {"AnswersAfterTheTimeout", [](ControllerFaults& f) { f.replyDelayMs = 700; }},
    {"DropsTheConnection", [](ControllerFaults& f) { f.dropAfterLines = 3; }},
    {"ShortLines", [](ControllerFaults& f) { f.shortLines = true; }, false, true},
    {"GarbageLines", [](ControllerFaults& f) { f.garbageLines = true; }},
    {"NulBytes", [](ControllerFaults& f) { f.nulBytes = true; }, false, true},
    {"OverlongLine", [](ControllerFaults& f) { f.overlongLineBytes = 600; }, true},
    {"OverlongLineHidesTheHandshake", [](ControllerFaults& f) { f.overlongLineBytes = 3000; }, true},
    {"LineFlood", [](ControllerFaults& f) { f.lineFlood = true; }, true},
    {"CrLfLineEnds", [](ControllerFaults& f) { f.crlfLineEnds = true; }, true},
    {"EmptyDatagrams", [](ControllerFaults& f) { f.emptyDatagrams = true; }},
    {"LowerCaseMac", [](ControllerFaults& f) { f.lowerCaseMac = true; }},
    {"ReportsTooManyOutputs", [](ControllerFaults& f) { f.reportedCount = 65; }},
    {"ReportsNegativeCounts", [](ControllerFaults& f) { f.reportedCount = -1; }},
    {"ReportsFewerOutputs", [](ControllerFaults& f) { f.reportedCount = 2; }},
    // The bootloader's own switches leave the application protocol alone.
    {"LostBootloaderReplies", [](ControllerFaults& f) { f.lostBootloaderReplies = 2; }},
    {"WrongBootloaderSequence", [](ControllerFaults& f) { f.wrongSequence = true; }},
    {"RefusedBootloaderCommand", [](ControllerFaults& f) { f.refusedCommand = 3; }},
    {"RefusedBootloaderPiece", [](ControllerFaults& f) { f.refusedPiece = 1; }},
    {"BootloaderRepliesFromOtherPort", [](ControllerFaults& f) { f.repliesFromOtherPort = true; }},
    {"BootloaderRepliesFromOtherAddress", [](ControllerFaults& f) { f.repliesFromAddress = "10.231.1.2"; }},
    {"ShortBootloaderDatagrams", [](ControllerFaults& f) { f.shortDatagramBytes = 10; }},
};

const OperationCase kOperations[] = {
    {"ReadAll", Operation::TRANSACTION, TRANSACTION_READ_ALL},
    {"ReadParams", Operation::TRANSACTION, TRANSACTION_READ_PARAMS},
    {"ReadStatus", Operation::TRANSACTION, TRANSACTION_READ_STATUS},
    {"ReadLighthead", Operation::TRANSACTION, TRANSACTION_READ_LIGHTHEAD},
    {"WriteParams", Operation::TRANSACTION, TRANSACTION_WRITE_PARAMS},
    {"RawSend", Operation::TRANSACTION, TRANSACTION_RAW_SEND},
    {"ReadTriggerActive", Operation::TRANSACTION, TRANSACTION_READ_TRIGGER_ACTIVE},
    {"WriteTriggerActive", Operation::TRANSACTION, TRANSACTION_WRITE_TRIGGER_ACTIVE},
    {"Search", Operation::SEARCH, 0},
    {"Connect", Operation::CONNECT, 0},
    {"Disconnect", Operation::DISCONNECT, 0},
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultInjectionTest,
                         ::testing::Combine(::testing::ValuesIn(kFaults), ::testing::ValuesIn(kOperations)),
                         [](const ::testing::TestParamInfo<FaultInjectionTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

} // namespace
