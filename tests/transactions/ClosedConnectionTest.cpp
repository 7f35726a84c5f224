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
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <unistd.h>

#include <atomic>
#include <climits>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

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

// A controller that notes each step of its transaction where the worker
// takes it: a step of the worker's timer (which gives a step the budget of
// its pass) or of the host's wait, whether the library had seen the
// connection closed when the step began, and whether it finished the read.
class CStepNotingController : public CLuControllerNWLUX
{
public:
    struct Step
    {
        bool byTimer;
        bool closedBefore;
        bool finished;
    };

    using CLuControllerNWLUX::CLuControllerNWLUX;

    bool TransactionStep(const QElapsedTimer* clock, double budget) override
    {
        const bool closed = !IsConnectionOpen(clock, budget);
        const bool finished = CLuControllerNWLUX::TransactionStep(clock, budget);
        QMutexLocker lock(&m_mutex);
        m_steps.push_back({budget == PROCESS_STEP_TIME, closed, finished});
        return finished;
    }
    std::vector<Step> TakeSteps()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_steps, {});
    }

private:
    QMutex m_mutex;
    std::vector<Step> m_steps;
};

// A timer step that takes the answer before the library has seen the close,
// or before the host's wait, makes it another moment: the read is tried
// again, up to this many times.
constexpr int kTries = 30;
// What comes at once (the device's close, the library seeing it, the next
// timer step), bounded far beyond what a busy machine takes.
constexpr int kSoonMs = 10000;

// A reply that had come whole before the device closed the connection
// still counts: the transaction finishes and its values are applied, be
// the close seen by the host's wait or by a step of the worker's timer.
class AnsweredBeforeTheCloseTest : public SimulatedControllerTest, public ::testing::WithParamInterface<Moment>
{
protected:
    void SetUp() override
    {
        SimulatedControllerTest::SetUp();
        controller = static_cast<CStepNotingController*>(
            StartOneNetworkController([](CLucorAPI* owner, IConnection* connection) -> CLuControllerNWLUX* {
                return new CStepNotingController(owner, connection);
            }));
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(controller->Connect());
        // The lighthead is known from now on: the next read-all ends at "A!",
        // with nothing more asked for.
        ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
        ASSERT_DOUBLE_EQ(controller->GetTemperature(), 32.5);
        ControllerFaults faults;
        faults.closeAfterAnswerTo = "RA";
        simulator.SetFaults(0, faults);
    }

    CStepNotingController* controller = nullptr;
};

TEST_P(AnsweredBeforeTheCloseTest, ReadAllFinishes)
{
    const bool byTimer = GetParam() == Moment::WhileTheTimerSteps;
    bool shown = false;
    for (int tries = 0; !shown && tries < kTries; ++tries) {
        const double temperature = 41.5 + tries;
        ControllerState state = simulator.State(0);
        state.temperature = temperature;
        simulator.SetState(0, state);
        ASSERT_TRUE(controller->Connect());
        controller->TakeSteps();
        TakeLines(0);

        ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL));
        // The device closes the connection once its whole answer to the read
        // has left.
        ASSERT_TRUE(simulator.WaitUntil([&] { return simulator.OpenConnections(0) == 0; }, kSoonMs));
        EXPECT_EQ(TakeLines(0), QList<QByteArray>({"+\r", "RA\r"}));
        // The library sees the close, which takes no step of the read; asked
        // again at once, so that a timer step seldom comes first.
        QElapsedTimer clock;
        clock.start();
        while (controller->IsConnected() && clock.elapsed() < kSoonMs) {
        }
        ASSERT_FALSE(controller->IsConnected());
        if (byTimer) {
            // The host does not wait: only the timer steps.
            ASSERT_TRUE(
                simulator.WaitUntil([&] { return controller->GetState() != TRANSACTION_STATE_RUNNING; }, kSoonMs));
            EXPECT_TRUE(controller->IsTransactionDone()) << "finished by the timer";
        }
        EXPECT_TRUE(controller->WaitForTransaction());
        EXPECT_DOUBLE_EQ(controller->GetTemperature(), temperature) << "the values that came are applied";
        EXPECT_EQ(controller->GetTransaction(), 0);
        EXPECT_FALSE(controller->IsConnected());

        const std::vector<CStepNotingController::Step> steps = controller->TakeSteps();
        ASSERT_FALSE(steps.empty());
        EXPECT_TRUE(steps.back().finished);
        shown = steps.back().closedBefore && steps.back().byTimer == byTimer;
    }
    EXPECT_TRUE(shown) << "in each of " << kTries << " reads a timer step took the answer before "
                       << (byTimer ? "the library had seen the close" : "the host's wait");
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
