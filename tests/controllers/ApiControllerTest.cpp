// The controller operations of the API object through the real worker
// thread: caller-side checks, handler results and messages, the timer pass,
// and device messages reported from a transaction step.
#include "ControllerSamples.h"
#include "FakeConnection.h"
#include "TimeBounds.h"
#include "WorkerCall.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace lucor;
using namespace lucor::test;

namespace {

// A network controller whose engine is scripted: StartTransaction gives
// startResult, a step reports the exchange finished from step stepsToFinish
// on, FinishTransaction gives finishResult.
class CScriptedController : public CLuControllerNWLUX
{
public:
    CScriptedController(CLucorAPI* owner, CFakeConnection* connection) : CLuControllerNWLUX(owner, connection)
    {
        // Model, channel counts, limits and a network connection are set so the API's checks on
        // the caller's side have something to check against without a device.
        SetControllerModel("VANT-NWLU4");
        SetChannelCounts(2, 1, 2);
        SetControllerLimits(5.0, 20.0, 5.0, 48.0);
        SetConnection(CONNECTION_NETWORK, {"127.0.0.1", "255.0.0.0", "PERSISTENT"});
        ResetRanges();
    }

    bool StartTransaction(int type, const QElapsedTimer* clock, double budget) override
    {
        // Each override counts its calls and calls the base, so the base's transaction bookkeeping
        // still runs and only the returned result is scripted.
        ++starts;
        CLuControllerBase::StartTransaction(type, clock, budget);
        return startResult;
    }
    bool TransactionStep(const QElapsedTimer* clock, double budget) override
    {
        CLuControllerBase::TransactionStep(clock, budget);
        {
            // Budget and remaining time are recorded under the mutex, since the test thread reads
            // them through Remaining and the loops below.
            QMutexLocker lock(&mutex);
            stepBudgets.push_back(budget);
            stepRemaining.push_back(CLucorAPI::RemainingTime(clock, budget));
        }
        if (stepSleep > 0.0)
            CLucorAPI::Sleep(stepSleep);
        // Finishes once the step count reaches stepsToFinish; with 0 or 1 the first step finishes.
        return ++steps >= stepsToFinish;
    }
    bool FinishTransaction(const QElapsedTimer* clock, double budget) override
    {
        ++finishes;
        CLuControllerBase::FinishTransaction(clock, budget);
        return finishResult;
    }
    bool ApplyConnectionParams(const QElapsedTimer*, double) override
    {
        // Counts the call and returns applyResult without touching the connection.
        ++applies;
        return applyResult;
    }

    std::vector<double> Remaining()
    {
        // Returns a copy taken under the mutex, so the caller gets a stable snapshot while steps
        // go on.
        QMutexLocker lock(&mutex);
        return stepRemaining;
    }

    // Atomic because steps run on the worker while the test thread reads and sets them.
    std::atomic<int> starts{0};
    std::atomic<int> steps{0};
    std::atomic<int> finishes{0};
    std::atomic<int> applies{0};
    std::atomic<int> stepsToFinish{1};
    bool startResult = true;
    bool finishResult = true;
    bool applyResult = true;
    double stepSleep = 0.0;
    QMutex mutex;
    std::vector<double> stepBudgets;
    std::vector<double> stepRemaining;
};

struct Message
{
    ILuController* controller;
    EventMessage record;
    // Set by LogEventMessage from whether callerReturned was acquired within 5 s.
    bool callerReleased; // the blocking call had returned before delivery
};

// Records every message; a message may wait until the test says that the
// blocking call has returned.
class CRecordingEvents : public ICallbackEvent
{
public:
    void OnConnect(ILuController*) override {}
    void OnDisconnect(ILuController*) override {}
    void LogEventMessage(ILuController* controller, EventMessage message) override
    {
        // With waitForCaller set, delivery blocks until the test releases callerReturned or 5 s
        // pass; released records which happened first.
        const bool released = !waitForCaller || callerReturned.tryAcquire(1, 5000);
        QMutexLocker lock(&mutex);
        messages.push_back({controller, message, released});
    }
    std::vector<Message> Take()
    {
        QMutexLocker lock(&mutex);
        std::vector<Message> taken;
        // Swapping empties the list, so each Take returns only what came since the previous one.
        taken.swap(messages);
        return taken;
    }

    bool waitForCaller = false;
    QSemaphore callerReturned;
    QMutex mutex;
    std::vector<Message> messages;
};

class ApiControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lucor_InitLucorAPI();
        api = ApiObject();
        ASSERT_NE(api, nullptr);
        // The callback is registered before any controller is added, so connection messages from
        // the first Connect are recorded.
        ASSERT_TRUE(api->RegisterCallback(&events));
        controller = Add();
    }
    void TearDown() override
    {
        api->UnregisterCallback(&events);
        lucor_ExitLucorAPI(); // deletes the controllers
    }

    // A controller in the API's list, closed until connected.
    CScriptedController* Add()
    {
        auto* connection = new CFakeConnection;
        // The fake connection starts closed, so Connect has to open it.
        connection->open = false;
        auto* added = new CScriptedController(api, connection);
        // The controller is pushed onto the API's list on the worker, not from the test thread.
        RunOnWorker(api, [&] { api->Controllers().push_back(added); });
        connections.push_back(connection);
        return added;
    }
    CFakeConnection* ConnectionOf(int i) { return connections[static_cast<size_t>(i)]; }

    // Waits until the worker's timer has made the transaction done.
    bool WaitUntilDone(CScriptedController* c, int ms = 3000)
    {
        QElapsedTimer clock;
        clock.start();
        // Polls every 5 ms until the transaction is done or the scaled time passes.
        while (!c->IsTransactionDone() && clock.elapsed() < ScaledMs(ms))
            QThread::msleep(5);
        return c->IsTransactionDone();
    }

    // Counts the emissions of a signal of the API object.
    template <typename Signal> std::shared_ptr<std::atomic<int>> Count(Signal signal)
    {
        auto count = std::make_shared<std::atomic<int>>(0);
        counters.push_back(QObject::connect(
            api, signal, api, [count](auto&&...) { ++*count; }, Qt::DirectConnection));
        return count;
    }

    CLucorAPI* api = nullptr;
    CRecordingEvents events;
    CScriptedController* controller = nullptr;
    std::vector<CFakeConnection*> connections;
    std::vector<QMetaObject::Connection> counters;
};

void ExpectConnectionMessage(const Message& m, ILuController* controller, const char* text, uint32_t priority)
{
    EXPECT_EQ(m.controller, controller);
    EXPECT_EQ(m.record.message, text);
    EXPECT_EQ(m.record.priority, priority);
    // Every connection message has type 1, code 0 and source "LucorAPI"; device messages carry
    // source "Controller".
    EXPECT_EQ(m.record.type, 1u);
    EXPECT_EQ(m.record.code, 0u);
    EXPECT_EQ(m.record.source, "LucorAPI");
}

TEST_F(ApiControllerTest, ConnectReportsAfterReleasingTheCaller)
{
    ASSERT_TRUE(controller->IsConnectable());
    // The handler blocks until callerReturned is released, and the release comes only after
    // Connect returns; callerReleased true shows Connect did not wait for its message.
    events.waitForCaller = true;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(controller->Connect());
    const double callSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    events.callerReturned.release();
    EXPECT_TRUE(ConnectionOf(0)->open);
    // The fake records the time-out given to Open; it must be at least the 10 s operation time-out
    // minus the call's own time, e.g. 9.99 s after a call of 0.01 s.
    EXPECT_GE(ConnectionOf(0)->openWaits.value(0), 10.0 - callSeconds) << "what the call left of its time-out";
    EXPECT_TRUE(controller->IsConnected());
    EXPECT_TRUE(controller->GetConnectedFlag());
    // An empty call on the worker returns only after what the worker had queued before it, which
    // includes the message.
    RunOnWorker(api, [] {}); // the message has been delivered

    const std::vector<Message> messages = events.Take();
    ASSERT_EQ(messages.size(), 1u);
    ExpectConnectionMessage(messages[0], controller, "Connected to device.", PRIORITY_INFO);
    EXPECT_TRUE(messages[0].callerReleased);

    events.waitForCaller = false;
    // Connect on an open connection still succeeds and still reports one message.
    EXPECT_TRUE(controller->Connect()) << "already open";
    RunOnWorker(api, [] {});
    ASSERT_EQ(events.Take().size(), 1u);
}

TEST_F(ApiControllerTest, ConnectFailures)
{
    ConnectionOf(0)->openResult = false;
    EXPECT_FALSE(controller->Connect());
    EXPECT_FALSE(controller->IsConnected());

    ConnectionOf(0)->openResult = true;
    // A negative operation time-out leaves no time: Connect fails without calling Open, so
    // openWaits still holds only the first attempt.
    api->SetOperationTimeout(-1.0);
    EXPECT_FALSE(controller->Connect());
    EXPECT_TRUE(ConnectionOf(0)->openWaits.size() == 1) << "no time, no attempt";
    api->SetOperationTimeout(10.0);
    RunOnWorker(api, [] {});

    const std::vector<Message> messages = events.Take();
    ASSERT_EQ(messages.size(), 2u);
    ExpectConnectionMessage(messages[0], controller, "Could not connect to device.", PRIORITY_ERROR);
    ExpectConnectionMessage(messages[1], controller, "Could not connect to device. Operation timeout...",
                            PRIORITY_ERROR);

    // With the single parameter "no address" the controller is not connectable, and Connect
    // refuses without a message.
    controller->SetConnection(CONNECTION_NETWORK, {"no address"});
    EXPECT_FALSE(controller->Connect()) << "not connectable: refused at once";
    RunOnWorker(api, [] {});
    EXPECT_TRUE(events.Take().empty());
}

TEST_F(ApiControllerTest, Disconnect)
{
    // Disconnecting a connection that was never opened still reports a message and sets RESULT_OK.
    controller->Disconnect();
    RunOnWorker(api, [] {});
    std::vector<Message> messages = events.Take();
    ASSERT_EQ(messages.size(), 1u);
    ExpectConnectionMessage(messages[0], controller, "Disconnected from device.", PRIORITY_INFO);
    EXPECT_EQ(api->GetResult(), RESULT_OK);

    ASSERT_TRUE(controller->Connect());
    api->SetOperationTimeout(-1.0);
    // Without time Disconnect closes nothing, sets RESULT_TIMEOUT and reports nothing.
    controller->Disconnect();
    EXPECT_TRUE(ConnectionOf(0)->open) << "no time left: still open";
    EXPECT_EQ(api->GetResult(), RESULT_TIMEOUT);
    api->SetOperationTimeout(10.0);
    controller->Disconnect();
    EXPECT_FALSE(ConnectionOf(0)->open);
    EXPECT_FALSE(controller->IsConnected());
    RunOnWorker(api, [] {});
    messages = events.Take();
    ASSERT_EQ(messages.size(), 2u) << "connected, disconnected; the timed-out one says nothing";
    EXPECT_EQ(messages[1].record.message, "Disconnected from device.");
}

TEST_F(ApiControllerTest, BeginChecksOnTheCallersSide)
{
    // Counting starts before any begin, so each refusal below shows as an unchanged count.
    auto begins = Count(&CLucorAPI::signalBeginTransaction);
    ASSERT_TRUE(controller->Connect());
    // The type is missing from this firmware, 0x100 is no type, and a mask of two types is refused
    // even when one of them is available; all are refused before the signal.
    EXPECT_FALSE(controller->BeginTransaction(TRANSACTION_READ_TRIGGER_ACTIVE)) << "firmware without the type";
    EXPECT_FALSE(controller->BeginTransaction(0x100));
    EXPECT_FALSE(controller->BeginTransaction(TRANSACTION_READ_TRIGGER_ACTIVE | TRANSACTION_READ_STATUS))
        << "several types, one of them available";
    EXPECT_FALSE(controller->BeginTransaction(TRANSACTION_READ_ALL | TRANSACTION_WRITE_PARAMS)) << "several types";
    EXPECT_EQ(controller->GetTransaction(), 0);
    EXPECT_EQ(*begins, 0) << "refused without a signal";

    // A very large stepsToFinish keeps the transaction running through the timer's passes.
    controller->stepsToFinish = 1000000;
    EXPECT_TRUE(controller->BeginTransaction(TRANSACTION_READ_STATUS));
    EXPECT_EQ(controller->GetTransaction(), TRANSACTION_READ_STATUS);
    EXPECT_EQ(controller->GetState(), TRANSACTION_STATE_RUNNING);
    // While one transaction runs, a second begin and a software trigger are both refused, and the
    // begin signal stays at 1.
    EXPECT_FALSE(controller->BeginTransaction(TRANSACTION_READ_ALL)) << "one transaction at a time";
    EXPECT_FALSE(controller->SendSoftwareTrigger(0));
    EXPECT_EQ(*begins, 1);

    auto aborts = Count(&CLucorAPI::signalAbortTransaction);
    // Abort clears type and state and signals once; a second abort finds nothing and signals
    // nothing.
    controller->AbortTransaction();
    EXPECT_EQ(*aborts, 1);
    EXPECT_EQ(controller->GetTransaction(), 0);
    EXPECT_EQ(controller->GetState(), TRANSACTION_STATE_IDLE);
    controller->AbortTransaction();
    EXPECT_EQ(*aborts, 1) << "nothing to abort: no signal";
    EXPECT_FALSE(controller->WaitForTransaction()) << "nothing to wait for";
}

TEST_F(ApiControllerTest, BeginFailures)
{
    EXPECT_FALSE(controller->BeginTransaction(TRANSACTION_READ_ALL)) << "connection closed";
    EXPECT_EQ(controller->GetTransaction(), 0);

    ASSERT_TRUE(controller->Connect());
    controller->startResult = false;
    EXPECT_FALSE(controller->BeginTransaction(TRANSACTION_READ_ALL));
    EXPECT_EQ(controller->starts, 1);
    EXPECT_EQ(controller->GetTransaction(), 0) << "a failed start is forgotten";
    EXPECT_EQ(controller->GetState(), TRANSACTION_STATE_IDLE);

    controller->startResult = true;
    api->SetOperationTimeout(-1.0);
    EXPECT_FALSE(controller->BeginTransaction(TRANSACTION_READ_ALL));
    EXPECT_EQ(controller->starts, 1);
}

TEST_F(ApiControllerTest, WaitFinishesAtOnceWhenTheFirstStepCompletes)
{
    ASSERT_TRUE(controller->Connect());
    api->SetOperationTimeout(0.0); // the fallback of 3 s
    controller->stepsToFinish = 1;
    ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(controller->WaitForTransaction());
    // The wait ends after the first step, far below the 3 s fallback.
    EXPECT_LT(clock.elapsed(), ScaledMs(500));
    EXPECT_EQ(controller->finishes, 1);
    EXPECT_EQ(controller->GetState(), TRANSACTION_STATE_IDLE);
    EXPECT_EQ(controller->GetTransaction(), 0);
}

TEST_F(ApiControllerTest, TimerStepsTheRunningTransaction)
{
    ASSERT_TRUE(controller->Connect());
    controller->stepsToFinish = 3;
    ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_STATUS));
    ASSERT_TRUE(WaitUntilDone(controller));
    EXPECT_GE(controller->steps, 3);
    {
        QMutexLocker lock(&controller->mutex);
        // Steps made by the timer each get PROCESS_STEP_TIME as their budget.
        for (double budget : controller->stepBudgets)
            EXPECT_EQ(budget, PROCESS_STEP_TIME);
    }
    EXPECT_TRUE(controller->WaitForTransaction());
    EXPECT_EQ(controller->finishes, 1);
    // Only after WaitForTransaction has collected it does a new begin succeed.
    EXPECT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL)) << "a finished transaction makes room";
}

TEST_F(ApiControllerTest, TimerPassSharesOneBudget)
{
    CScriptedController* second = Add();
    // The second connection is opened directly on the worker, without Connect.
    RunOnWorker(api, [&] { ConnectionOf(1)->open = true; });
    ASSERT_TRUE(controller->Connect());
    // Each step of the first controller takes 60 ms; the check below expects that to leave the
    // second one no time in the same pass.
    controller->stepSleep = 0.06;
    controller->stepsToFinish = 1000000;
    second->stepsToFinish = 1000000;
    ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_STATUS));
    ASSERT_TRUE(second->BeginTransaction(TRANSACTION_READ_STATUS));
    QElapsedTimer clock;
    clock.start();
    // Waits until the second controller has at least three recorded steps.
    while (second->Remaining().size() < 3 && clock.elapsed() < ScaledMs(3000))
        QThread::msleep(10);
    // Taken before the aborts: a pass between the two would give the second
    // controller the whole budget.
    const std::vector<double> remaining = second->Remaining();
    controller->AbortTransaction();
    second->AbortTransaction();
    ASSERT_GE(remaining.size(), 3u);
    // The first controller used the whole pass; at most the very first pass
    // of the second one (begun before the first) found time left.
    int withTime = 0;
    for (double r : remaining)
        withTime += r > 0.0 ? 1 : 0;
    EXPECT_LE(withTime, 1);
}

TEST_F(ApiControllerTest, TimedOutWaitLeavesRoomForTheNextTransaction)
{
    ASSERT_TRUE(controller->Connect());
    controller->stepsToFinish = 1000000;
    ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL));
    // The time-out is set after the begin, so only the wait is bounded by 0.2 s.
    api->SetOperationTimeout(0.2);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(controller->WaitForTransaction());
    EXPECT_GE(clock.elapsed(), 180);
    EXPECT_EQ(api->GetResult(), RESULT_TIMEOUT);
    EXPECT_EQ(controller->GetTransaction(), 0);
    EXPECT_EQ(controller->GetState(), TRANSACTION_STATE_IDLE);
    // A timed-out wait clears the transaction without calling FinishTransaction.
    EXPECT_EQ(controller->finishes, 0);
    {
        QMutexLocker lock(&controller->mutex);
        EXPECT_NEAR(controller->stepBudgets.back(), 0.2, 1e-12) << "the wait steps with the operation budget";
    }
    api->SetOperationTimeout(10.0);
    // With 0 the first step finishes, so the next wait succeeds.
    controller->stepsToFinish = 0;
    EXPECT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL));
    EXPECT_TRUE(controller->WaitForTransaction());
}

TEST_F(ApiControllerTest, FailedWaitsLeaveNoTransactionRecorded)
{
    ASSERT_TRUE(controller->Connect());
    controller->stepsToFinish = 1000000;

    // The connection dropped under a running transaction.
    ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL));
    // Closing on the worker stands for a connection that dropped under the transaction.
    RunOnWorker(api, [&] { ConnectionOf(0)->open = false; });
    EXPECT_FALSE(controller->WaitForTransaction());
    EXPECT_EQ(controller->GetTransaction(), 0);
    EXPECT_EQ(controller->GetState(), TRANSACTION_STATE_IDLE);

    // A finish that fails.
    ASSERT_TRUE(controller->Connect());
    controller->stepsToFinish = 0;
    controller->finishResult = false;
    ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL));
    EXPECT_FALSE(controller->WaitForTransaction());
    EXPECT_EQ(controller->GetTransaction(), 0);
    EXPECT_EQ(controller->GetState(), TRANSACTION_STATE_IDLE);

    // A transaction recorded while the state says idle.
    RunOnWorker(api, [&] { controller->StartTransaction(TRANSACTION_READ_ALL, nullptr, 0.0); });
    EXPECT_FALSE(controller->WaitForTransaction());
    EXPECT_EQ(controller->GetTransaction(), 0);
    controller->finishResult = true;
    // With finishResult back to true, a new begin succeeds after the failed waits.
    EXPECT_TRUE(controller->BeginTransaction(TRANSACTION_READ_PARAMS));
}

// A connection closed under a running transaction that its step cannot
// finish: the timer's next pass gives the transaction up, as a failed wait
// would. A finished one is left for the host, whose wait applies what came
// before the close.
TEST_F(ApiControllerTest, TimerGivesUpATransactionWhoseConnectionClosed)
{
    ASSERT_TRUE(controller->Connect());
    controller->stepsToFinish = 1000000;
    ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL));
    RunOnWorker(api, [&] { ConnectionOf(0)->open = false; });
    QElapsedTimer clock;
    clock.start();
    while (controller->GetTransaction() != 0 && clock.elapsed() < ScaledMs(3000))
        QThread::msleep(5);
    // The transaction is cleared well within 500 ms, without any wait by the host.
    EXPECT_LT(clock.elapsed(), ScaledMs(500)) << "given up by the timer's next pass";
    EXPECT_EQ(controller->GetState(), TRANSACTION_STATE_IDLE);

    ASSERT_TRUE(controller->Connect());
    controller->stepsToFinish = 0;
    ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL));
    ASSERT_TRUE(WaitUntilDone(controller));
    // A transaction already done when the connection closes is kept: the wait still succeeds and
    // calls FinishTransaction once.
    RunOnWorker(api, [&] { ConnectionOf(0)->open = false; });
    QThread::msleep(200);
    EXPECT_TRUE(controller->IsTransactionDone());
    EXPECT_TRUE(controller->WaitForTransaction());
    EXPECT_EQ(controller->GetTransaction(), 0);
    EXPECT_EQ(controller->finishes, 1);
}

TEST_F(ApiControllerTest, ConnectKeepsAndDisconnectForgetsTheTransaction)
{
    ASSERT_TRUE(controller->Connect());
    controller->stepsToFinish = 1000000;
    ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL));
    // Disconnect on an open connection forgets a running transaction.
    controller->Disconnect();
    EXPECT_EQ(controller->GetTransaction(), 0);
    EXPECT_EQ(controller->GetState(), TRANSACTION_STATE_IDLE);

    // Connect on the open connection leaves a running transaction running
    // and a finished one collectable.
    ASSERT_TRUE(controller->Connect());
    ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL));
    // Earlier messages are dropped so only the two connects below are counted.
    events.Take();
    EXPECT_TRUE(controller->Connect());
    EXPECT_EQ(controller->GetTransaction(), TRANSACTION_READ_ALL);
    EXPECT_EQ(controller->GetState(), TRANSACTION_STATE_RUNNING);
    controller->stepsToFinish = 0;
    ASSERT_TRUE(WaitUntilDone(controller));
    // Connect on the open connection leaves the done transaction for WaitForTransaction to
    // collect.
    EXPECT_TRUE(controller->Connect());
    EXPECT_TRUE(controller->IsTransactionDone());
    EXPECT_TRUE(controller->WaitForTransaction());
    EXPECT_EQ(controller->finishes, 1);
    RunOnWorker(api, [] {});
    const std::vector<Message> messages = events.Take();
    ASSERT_EQ(messages.size(), 2u);
    ExpectConnectionMessage(messages[0], controller, "Connected to device.", PRIORITY_INFO);
    ExpectConnectionMessage(messages[1], controller, "Connected to device.", PRIORITY_INFO);

    // A disconnect without time closes nothing, and the transaction stays.
    controller->stepsToFinish = 1000000;
    ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL));
    api->SetOperationTimeout(-1.0);
    // A disconnect without time leaves the connection open and the transaction running.
    controller->Disconnect();
    api->SetOperationTimeout(10.0);
    EXPECT_EQ(controller->GetTransaction(), TRANSACTION_READ_ALL);
    EXPECT_EQ(controller->GetState(), TRANSACTION_STATE_RUNNING);

    // A connection closed under its transaction: the connect that opens it
    // again forgets the transaction.
    RunOnWorker(api, [&] { ConnectionOf(0)->open = false; });
    // Reopening a connection that closed under its transaction clears the transaction, so a new
    // begin succeeds.
    ASSERT_TRUE(controller->Connect());
    EXPECT_EQ(controller->GetTransaction(), 0);
    EXPECT_EQ(controller->GetState(), TRANSACTION_STATE_IDLE);
    EXPECT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL));
}

TEST_F(ApiControllerTest, SoftwareTrigger)
{
    EXPECT_FALSE(controller->SendSoftwareTrigger(1)) << "connection closed";
    ASSERT_TRUE(controller->Connect());
    auto triggers = Count(&CLucorAPI::signalSendSoftwareTrigger);
    // Indices outside the trigger inputs are refused before the signal, so the count stays 0.
    for (int index : {-1, 2, 1000})
        EXPECT_FALSE(controller->SendSoftwareTrigger(index)) << "no trigger input " << index;
    EXPECT_EQ(*triggers, 0) << "refused without a signal";
    EXPECT_TRUE(controller->SendSoftwareTrigger(1));
    RunOnWorker(api, [] {});
    // The fake device records each write; trigger 1 gives the single line "XT#1\r".
    EXPECT_EQ(ConnectionOf(0)->device.written, (QList<QByteArray>{"XT#1\r"}));
    api->SetOperationTimeout(-1.0);
    EXPECT_FALSE(controller->SendSoftwareTrigger(1));
    EXPECT_EQ(api->GetResult(), RESULT_TIMEOUT);
}

TEST_F(ApiControllerTest, ChangeConnectionParams)
{
    const std::vector<std::string> params{"10.0.0.7", "255.255.255.0", "DHCP", "Line 2", "26"};
    // The parameters are stored as requested, while the current ones stay until applied.
    EXPECT_TRUE(controller->ChangeConnectionParams(params));
    EXPECT_EQ(controller->applies, 1);
    EXPECT_EQ(controller->GetRequestedConnectionParams(), params);
    EXPECT_EQ(controller->GetConnectionParam(0), "127.0.0.1") << "the current parameters stay";

    controller->applyResult = false;
    EXPECT_FALSE(controller->ChangeConnectionParams(params));
    ASSERT_TRUE(controller->Connect());
    controller->applyResult = true;
    // On an open connection the change is refused without calling apply, so applies stays at 2
    // from the two calls before.
    EXPECT_FALSE(controller->ChangeConnectionParams(params)) << "not on an open connection";
    EXPECT_EQ(controller->applies, 2);
}

TEST_F(ApiControllerTest, BlockingCallsFromTheWorkerReturnAtOnce)
{
    bool connected = true;
    // A blocking call made on the worker itself returns false at once instead of waiting for the
    // worker.
    RunOnWorker(api, [&] { connected = controller->Connect(); });
    EXPECT_FALSE(connected);
}

TEST_F(ApiControllerTest, DeviceMessagesFromTheControllerSide)
{
    struct Case
    {
        QString line;
        uint32_t priority;
        uint32_t code;
        std::string text;
    } cases[] = {
        {"XL#1#1004#2#0", 1, 1004, "On time on trigger input 2 limited because it exceeds maximum On time allowed."},
        {"XL#2#1016#0#3", 2, 1016, "Minimum offtime on trigger 0 limited because of MOSFET dissipation on channel 3."},
        {"XL#0#9#5#5", 0, 9, "Empty message."},
        {"XL#3#1012#-1#0", 3, 1012,
         "Current on channel -1 limited because currents sum exceeds maximum total current allowed."},
        {"XL#7#7#0#0", 7, 7, "Error: Input voltage to low."},
    };
    for (const Case& c : cases) {
        // The message is delivered by the time RunOnWorker returns, so Take finds exactly one.
        RunOnWorker(api, [&] { controller->HandleReplyLine(c.line, ReplyScope::READ_ALL); });
        const std::vector<Message> messages = events.Take();
        ASSERT_EQ(messages.size(), 1u) << c.line.toStdString();
        EXPECT_EQ(messages[0].controller, controller);
        EXPECT_EQ(messages[0].record.type, 1u);
        EXPECT_EQ(messages[0].record.priority, c.priority);
        EXPECT_EQ(messages[0].record.code, c.code);
        EXPECT_EQ(messages[0].record.message, c.text);
        EXPECT_EQ(messages[0].record.source, "Controller");
    }
    std::string text;
    // Arguments are priority, code and the two numbers; code 1001 with 3 names trigger input 3.
    RunOnWorker(api, [&] { text = controller->ReportDeviceMessage(0, 1001, 3, 0); });
    EXPECT_EQ(text, "Delay time on trigger input 3 limited because it exceeds minimum delay time allowed.");
    // Any message the direct call reported is dropped here.
    events.Take();
}

} // namespace
