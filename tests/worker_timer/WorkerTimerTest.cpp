// An idle library does not wake its worker thread; a transaction that begins
// is still stepped by the timer, on its own, until it is done, also on a
// controller that a search dropped from the list.
#include "SimulatedController.h"
#include "TimeBounds.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sys/syscall.h>
#include <unistd.h>

#include <ostream>

using namespace lucor;
using namespace lucor::sim;
using namespace lucor::test;

namespace {

// Polled as the program polls, never waited for.
bool PolledDoneWithin(ILuController* controller, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!controller->IsTransactionDone()) {
        if (clock.elapsed() > ScaledMs(ms))
            return false;
        QThread::msleep(5);
    }
    return true;
}

class WorkerTimerTest : public SimulatedControllerTest
{
protected:
    void SetUp() override
    {
        SimulatedControllerTest::SetUp();
        controller = StartOneNetworkController();
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(controller->Connect());
        RunOnWorker(api, [this] { workerTid = static_cast<long>(syscall(SYS_gettid)); });
    }

    // How often the worker thread has gone to sleep and woken again.
    long WorkerWakeUps() const
    {
        QFile status(QString("/proc/self/task/%1/status").arg(workerTid));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                return line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
        return -1;
    }

    long WakeUpsDuring(int ms) const
    {
        const long before = WorkerWakeUps();
        QThread::msleep(static_cast<unsigned long>(ms));
        return WorkerWakeUps() - before;
    }

    bool DoneWithin(int ms) { return PolledDoneWithin(controller, ms); }

    CLuControllerNWLUX* controller = nullptr;
    long workerTid = 0;
};

// A controller that is not connected when a search runs leaves the list, but
// its handle stays the host's: connected again, its transactions are the
// timer's to step as before.
struct DroppedCase
{
    const char* name;
    ControllerKind kind;
    int searchedKinds; // that leave this controller's kind out
};

void PrintTo(const DroppedCase& c, std::ostream* out)
{
    *out << c.name;
}

class DroppedControllerTimerTest : public SimulatedControllerTest, public ::testing::WithParamInterface<DroppedCase>
{
};

const DroppedCase kDroppedCases[] = {
    {"Serial", ControllerKind::Serial, CONNECTION_NETWORK},
    {"Network", ControllerKind::Network, CONNECTION_SERIAL},
};

} // namespace

TEST_P(DroppedControllerTimerTest, ItsTransactionIsSteppedAfterItConnectsAgain)
{
    LinkSerialPorts();
    const bool network = GetParam().kind == ControllerKind::Network;
    const int index = network ? simulator.AddNetworkController(DefaultNetworkConfig(0))
                              : simulator.AddSerialController(DefaultSerialConfig(0));
    ASSERT_EQ(index, 0) << qPrintable(simulator.LastError());
    ASSERT_TRUE(simulator.Start()) << qPrintable(simulator.LastError());
    CLuControllerNWLUX* dropped = AddController(0);
    ASSERT_NE(dropped, nullptr);

    ASSERT_TRUE(api->FindControllers(GetParam().searchedKinds, "NWLUX"));
    ASSERT_TRUE(api->GetAllControllers().empty()) << "the search dropped it";

    ASSERT_TRUE(dropped->Connect());
    ASSERT_TRUE(dropped->BeginTransaction(TRANSACTION_READ_PARAMS));
    EXPECT_TRUE(PolledDoneWithin(dropped, 2000)) << "never stepped by the timer";
    EXPECT_TRUE(dropped->WaitForTransaction());
    dropped->Disconnect();
}

INSTANTIATE_TEST_SUITE_P(Kinds, DroppedControllerTimerTest, ::testing::ValuesIn(kDroppedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkerTimerTest, AnIdleWorkerSleeps)
{
    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
    WakeUpsDuring(100); // a pass that was due
    // Twenty passes a second while it ran; none now.
    EXPECT_LE(WakeUpsDuring(1000), 2);
}

TEST_F(WorkerTimerTest, TheTimerStepsEveryTransactionThatBegins)
{
    for (int type : {TRANSACTION_READ_ALL, TRANSACTION_WRITE_PARAMS, TRANSACTION_READ_STATUS}) {
        // The timer rests in between: each begin must bring it back.
        WakeUpsDuring(200);
        ASSERT_TRUE(controller->BeginTransaction(type)) << type;
        EXPECT_TRUE(DoneWithin(2000)) << "type " << type << " was not stepped by the timer";
        EXPECT_TRUE(controller->WaitForTransaction()) << type;
    }
}

TEST_F(WorkerTimerTest, AnAbortedTransactionLetsTheTimerRest)
{
    // A raw send whose end marker never comes runs until it is aborted.
    const QByteArray command = "RT\r";
    const QByteArray marker = "never";
    QByteArray reply(64, '\0');
    controller->SetBuffersForRawSend(command.constData(), command.size(), reply.data(), reply.size(),
                                     marker.constData(), marker.size());
    ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_RAW_SEND));
    EXPECT_GE(WakeUpsDuring(ScaledMs(500)), 5) << "stepped while it runs";
    EXPECT_FALSE(controller->IsTransactionDone());
    controller->AbortTransaction();
    WakeUpsDuring(100);
    EXPECT_LE(WakeUpsDuring(1000), 2);
}
