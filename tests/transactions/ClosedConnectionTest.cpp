// A connection that the device closes (a TCP peer close, a serial hang-up)
// is noticed at the next step: the handshake or the transaction fails at
// once rather than after the operation time-out, the controller reports
// itself not connected, and a new connect reaches the device again. Runs
// inside the private network namespace.
#include "SimulatedController.h"
#include "TimeBounds.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <unistd.h>

#include <atomic>
#include <climits>
#include <ostream>
#include <thread>

using namespace lucor;
using namespace lucor::sim;
using namespace lucor::test;

namespace {

enum class Moment
{
    BeforeTheBegin,     // the next transaction's opening handshake
    WhileTheHostWaits,  // a step inside WaitForTransaction
    WhileTheTimerSteps, // a step of the worker's timer, the host polling
};

struct Case
{
    const char* name;
    ControllerKind kind;
    Moment moment;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

const char* MomentName(Moment moment)
{
    switch (moment) {
    case Moment::BeforeTheBegin:
        return "BeforeTheBegin";
    case Moment::WhileTheHostWaits:
        return "WhileTheHostWaits";
    case Moment::WhileTheTimerSteps:
        return "WhileTheTimerSteps";
    }
    return "?";
}

void PrintTo(Moment moment, std::ostream* out)
{
    *out << MomentName(moment);
}

// Far below the operation time-out of 10 s.
constexpr qint64 kAtOnceMs = 1000;
// How long the host has been waiting when the device closes.
constexpr unsigned long kCloseAfterMs = 300;

class ClosedConnectionTest : public SimulatedControllerTest, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        SimulatedControllerTest::SetUp();
        LinkSerialPorts();
        // Without trigger inputs a trigger-active write sends nothing and
        // waits for its end line for ever: a transaction that only the close
        // can end.
        ControllerConfig config = Network() ? DefaultNetworkConfig(0) : DefaultSerialConfig(0);
        config.triggerInputs = 0;
        const int index = Network() ? simulator.AddNetworkController(config) : simulator.AddSerialController(config);
        ASSERT_EQ(index, 0) << qPrintable(simulator.LastError());
        ASSERT_TRUE(simulator.Start()) << qPrintable(simulator.LastError());
        controller = AddController(0);
        ASSERT_EQ(api->GetOperationTimeout(), 10.0);
        ASSERT_TRUE(controller->Connect());
        if (Network()) {
            ASSERT_TRUE(simulator.WaitUntil([&] { return simulator.OpenConnections(0) == 1; }, 2000))
                << "accepted, so that it can be dropped";
        }
    }
    bool Network() const { return GetParam().kind == ControllerKind::Network; }

    void CloseFromTheDevice()
    {
        if (Network()) {
            simulator.DropConnections(0);
            EXPECT_TRUE(simulator.WaitUntil([&] { return simulator.OpenConnections(0) == 0; }, ScaledMs(1000)));
        } else {
            simulator.HangUp(0);
        }
    }

    CLuControllerNWLUX* controller = nullptr;
};

TEST_P(ClosedConnectionTest, NoticedAtTheNextStep)
{
    QElapsedTimer clock;
    qint64 noticedMs = 0; // from the close
    switch (GetParam().moment) {
    case Moment::BeforeTheBegin:
        CloseFromTheDevice();
        clock.start();
        EXPECT_FALSE(controller->BeginTransaction(TRANSACTION_READ_ALL));
        noticedMs = clock.elapsed();
        break;
    case Moment::WhileTheHostWaits: {
        ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_WRITE_TRIGGER_ACTIVE));
        // Both moments on one clock, each taken on its own side: the close's
        // before the close, the wait's end after the wait.
        clock.start();
        std::atomic<qint64> closingMs{-1};
        std::thread device([&] {
            QThread::msleep(kCloseAfterMs);
            closingMs = clock.elapsed();
            CloseFromTheDevice();
        });
        EXPECT_FALSE(controller->WaitForTransaction());
        const qint64 endedMs = clock.elapsed();
        device.join();
        noticedMs = endedMs - closingMs;
        EXPECT_GE(noticedMs, 0) << "the wait ended with the close, not before it";
        break;
    }
    case Moment::WhileTheTimerSteps:
        ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_WRITE_TRIGGER_ACTIVE));
        QThread::msleep(200); // a few timer steps first
        CloseFromTheDevice();
        clock.start();
        while (controller->GetTransaction() != 0 && clock.elapsed() < 10000)
            QThread::msleep(5);
        noticedMs = clock.elapsed();
        EXPECT_FALSE(controller->IsTransactionDone());
        break;
    }
    EXPECT_LT(noticedMs, ScaledMs(kAtOnceMs));
    EXPECT_EQ(controller->GetTransaction(), 0) << "forgotten, so that a later one can begin";
    EXPECT_EQ(controller->GetState(), TRANSACTION_STATE_IDLE);
    EXPECT_FALSE(controller->IsConnected());

    // The device is there again for a new connection.
    ASSERT_TRUE(controller->Connect());
    EXPECT_TRUE(controller->IsConnected());
    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
    EXPECT_DOUBLE_EQ(controller->GetTemperature(), 32.5);
}

const Case kCases[] = {
    {"TcpBeforeTheBegin", ControllerKind::Network, Moment::BeforeTheBegin},
    {"TcpWhileTheHostWaits", ControllerKind::Network, Moment::WhileTheHostWaits},
    {"TcpWhileTheTimerSteps", ControllerKind::Network, Moment::WhileTheTimerSteps},
    {"SerialBeforeTheBegin", ControllerKind::Serial, Moment::BeforeTheBegin},
    {"SerialWhileTheHostWaits", ControllerKind::Serial, Moment::WhileTheHostWaits},
    {"SerialWhileTheTimerSteps", ControllerKind::Serial, Moment::WhileTheTimerSteps},
};

INSTANTIATE_TEST_SUITE_P(Closes, ClosedConnectionTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// A reply that had come whole before the device closed the connection
// still counts: the transaction finishes and its values are applied, be
// the close seen by the host's wait or by a step of the worker's timer.
class AnsweredBeforeTheCloseTest : public SimulatedControllerTest, public ::testing::WithParamInterface<Moment>
{
protected:
    void SetUp() override
    {
        SimulatedControllerTest::SetUp();
        controller = StartOneNetworkController();
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(controller->Connect());
        // The lighthead is known from now on: the next read-all ends at "A!",
        // with nothing more asked for.
        ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
        ASSERT_DOUBLE_EQ(controller->GetTemperature(), 32.5);
    }

    CLuControllerNWLUX* controller = nullptr;
};

TEST_P(AnsweredBeforeTheCloseTest, ReadAllFinishes)
{
    ControllerState state = simulator.State(0);
    state.temperature = 41.5;
    simulator.SetState(0, state);
    ControllerFaults faults;
    faults.closeAfterAnswerTo = "RA";
    simulator.SetFaults(0, faults);

    ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL));
    ASSERT_TRUE(simulator.WaitUntil([&] { return simulator.OpenConnections(0) == 0; }, 2000));
    QElapsedTimer clock;
    clock.start();
    if (GetParam() == Moment::WhileTheTimerSteps) {
        while (!controller->IsTransactionDone() && controller->GetTransaction() != 0 && clock.elapsed() < 2000)
            QThread::msleep(5);
        EXPECT_TRUE(controller->IsTransactionDone()) << "finished by the timer";
    } else {
        // The wait follows as soon as the worker has seen the close, mostly
        // before a timer step does.
        while (controller->IsConnected() && clock.elapsed() < 2000) {
        }
    }
    EXPECT_TRUE(controller->WaitForTransaction());
    EXPECT_DOUBLE_EQ(controller->GetTemperature(), 41.5) << "the values that came are applied";
    EXPECT_EQ(controller->GetTransaction(), 0);
    EXPECT_FALSE(controller->IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Closes, AnsweredBeforeTheCloseTest,
                         ::testing::Values(Moment::WhileTheHostWaits, Moment::WhileTheTimerSteps),
                         [](const ::testing::TestParamInfo<Moment>& info) { return MomentName(info.param); });

// Descriptors of this process open on the file at path, also once the file
// is gone (a hung-up terminal's node is removed).
int DescriptorsOn(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int count = 0;
    for (const QString& fd : QDir("/proc/self/fd").entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[PATH_MAX];
        const ssize_t length = readlink(QFile::encodeName("/proc/self/fd/" + fd).constData(), target, sizeof target);
        const QByteArray linked(target, length > 0 ? int(length) : 0);
        count += linked == name || linked == name + " (deleted)" ? 1 : 0;
    }
    return count;
}

using HungUpLineTest = SimulatedControllerTest;

// The line hung up under a connected controller: the disconnect still
// closes the port, so that neither its descriptor nor its lock is left
// until the next connect or search.
TEST_F(HungUpLineTest, DisconnectClosesThePort)
{
    LinkSerialPorts();
    ASSERT_EQ(simulator.AddSerialController(DefaultSerialConfig(0)), 0) << qPrintable(simulator.LastError());
    ASSERT_TRUE(simulator.Start()) << qPrintable(simulator.LastError());
    CLuControllerNWLUX* controller = AddController(0);
    const QString line = simulator.Endpoint(0).terminalPath;
    ASSERT_TRUE(controller->Connect());
    ASSERT_EQ(DescriptorsOn(line), 2) << "the simulator's and the port's";

    simulator.HangUp(0);
    ASSERT_NE(simulator.Endpoint(0).terminalPath, line) << "a new line under the link";
    EXPECT_EQ(DescriptorsOn(line), 1) << "the simulator let go of the old line";
    controller->Disconnect();
    EXPECT_EQ(DescriptorsOn(line), 0) << "closed by the disconnect";
    EXPECT_FALSE(controller->IsConnected());

    // The port, free again, reaches the new line.
    ASSERT_TRUE(controller->Connect());
    EXPECT_EQ(DescriptorsOn(simulator.Endpoint(0).terminalPath), 2) << "the simulator's and the port's";
    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
    EXPECT_DOUBLE_EQ(controller->GetTemperature(), 32.5);
}

} // namespace
