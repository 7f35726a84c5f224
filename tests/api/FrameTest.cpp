// The blocking-call hand-shake with the worker and the callback adapter.
#include "api/CLucorAPI.h"
#include "api/Handles.h"
#include "WorkerCall.h"

#include <lucor/LucorSDK.h>

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>

using namespace lucor;
using lucor::test::ApiObject;
using lucor::test::RunOnWorker;

namespace {

class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lucor_InitLucorAPI();
        api = ApiObject();
        ASSERT_NE(api, nullptr);
    }
    void TearDown() override { lucor_ExitLucorAPI(); }

    // The time-out the next blocking call hands to the worker.
    double TimeoutSeenByWorker()
    {
        // -100 stays if the signal never fires, and no expected value matches it.
        double seen = -100.0;
        // A direct connection runs the lambda during the emit, on whichever thread emits, so seen
        // is set once FindControllers returns.
        auto connection = QObject::connect(
            api, &CLucorAPI::signalFindControllers, api,
            [&](int, QString, const QElapsedTimer*, double maxWaitTime) { seen = maxWaitTime; },
            Qt::DirectConnection);
        api->FindControllers(0, "");
        // Disconnected so that later calls in the case cannot write to seen after it is gone.
        QObject::disconnect(connection);
        return seen;
    }

    CLucorAPI* api = nullptr;
};

TEST_F(FrameTest, ZeroTimeoutFallsBackToThreeSeconds)
{
    EXPECT_EQ(TimeoutSeenByWorker(), 10.0);
    api->SetOperationTimeout(0.0);
    EXPECT_EQ(api->GetOperationTimeout(), 0.0);
    // A stored 0 reaches the worker as 3 seconds while GetOperationTimeout still reports 0; a
    // negative value passes unchanged and makes the call fail.
    EXPECT_EQ(TimeoutSeenByWorker(), 3.0);
    api->SetOperationTimeout(-2.0);
    EXPECT_EQ(TimeoutSeenByWorker(), -2.0);
    EXPECT_FALSE(api->FindControllers(0, ""));
}

TEST_F(FrameTest, RemainingTimeNeverBelowZero)
{
    QElapsedTimer clock;
    clock.start();
    // The limit minus the elapsed seconds, floored at 0; with 5 s and almost nothing elapsed it is
    // just under 5.
    const double remaining = CLucorAPI::RemainingTime(&clock, 5.0);
    EXPECT_GE(remaining, 5.0 - static_cast<double>(clock.nsecsElapsed()) / 1e9);
    EXPECT_EQ(CLucorAPI::RemainingTime(&clock, 0.0), 0.0);
    EXPECT_EQ(CLucorAPI::RemainingTime(&clock, -1.0), 0.0);
    CLucorAPI::Sleep(0.0309);  // truncated to 30 ms
    EXPECT_GE(clock.elapsed(), 30);
    // After at least 30 ms against a limit of 0.03 s, less than 1 ms may remain.
    EXPECT_LT(CLucorAPI::RemainingTime(&clock, 0.03), 0.001);
}

// Everything one callback call delivered, with the texts copied into strings so they can be
// checked after the call without its record.
struct Delivery
{
    int calls = 0;
    lucor_ILucorAPI* api = nullptr;
    lucor_ILuController* controller = nullptr;
    int event = 0;
    EventMessageData record{};
    std::string message;
    std::string source;
    QThread* thread = nullptr;
};
Delivery g_delivery;

void LUCOR_CALL Record(lucor_ILucorAPI* api, lucor_ILuController* controller, int event,
                       const EventMessageData* record)
{
    ++g_delivery.calls;
    g_delivery.api = api;
    g_delivery.controller = controller;
    g_delivery.event = event;
    g_delivery.record = *record;
    g_delivery.message = record->message;
    g_delivery.source = record->source;
    // The thread that ran the callback; the test expects the api object itself, which is the
    // worker thread.
    g_delivery.thread = QThread::currentThread();
}

TEST_F(FrameTest, LogMessageReachesTheCallbackOnTheWorker)
{
    // Reset so that calls from earlier cases do not count.
    g_delivery = Delivery{};
    bool reported = true;
    // With no callback registered, the message is reported as not delivered.
    RunOnWorker(api, [&] { reported = api->LogEventMessage(nullptr, 1, 0, 0, "dropped", "LucorAPI"); });
    EXPECT_FALSE(reported);

    ASSERT_TRUE(lucor_ILucorAPI_RegisterCallback(lucor_GetLucorAPI(), Record));
    // Times taken on both sides of the call bracket the record's time stamp.
    const int64_t before = std::time(nullptr);
    RunOnWorker(api, [&] {
        reported = api->LogEventMessage(nullptr, 1, PRIORITY_ERROR, 7, "Could not connect to device.", "LucorAPI");
    });
    const int64_t after = std::time(nullptr);
    EXPECT_TRUE(reported);
    ASSERT_EQ(g_delivery.calls, 1);
    EXPECT_EQ(g_delivery.api, lucor_GetLucorAPI());
    EXPECT_EQ(g_delivery.controller, nullptr);
    EXPECT_EQ(g_delivery.event, LUCOR_EVENT_LOG_MESSAGE);
    EXPECT_EQ(g_delivery.record.type, 1u);
    EXPECT_EQ(g_delivery.record.priority, 2u);
    EXPECT_EQ(g_delivery.record.code, 7u);
    EXPECT_GE(g_delivery.record.time, before);
    EXPECT_LE(g_delivery.record.time, after);
    EXPECT_EQ(g_delivery.message, "Could not connect to device.");
    EXPECT_EQ(g_delivery.source, "LucorAPI");
    EXPECT_EQ(g_delivery.thread, api);

    ASSERT_TRUE(lucor_ILucorAPI_UnregisterCallback(lucor_GetLucorAPI(), Record));
    // Once unregistered, messages are dropped again and calls stays at 1.
    RunOnWorker(api, [&] { reported = api->LogEventMessage(nullptr, 1, 0, 0, "dropped", "LucorAPI"); });
    EXPECT_FALSE(reported);
    EXPECT_EQ(g_delivery.calls, 1);
}

// A handler whose events do nothing, used where only its address matters.
class NullEvents : public ICallbackEvent
{
public:
    void OnConnect(ILuController*) override {}
    void OnDisconnect(ILuController*) override {}
    void LogEventMessage(ILuController*, EventMessage) override {}
};

TEST_F(FrameTest, UnregisteringAnotherHandlerKeepsTheRegistration)
{
    NullEvents registered;
    NullEvents other;
    EXPECT_TRUE(api->RegisterCallback(&registered));
    // Unregistering a handler that is not the registered one still returns true but keeps the
    // registration, so the next message is delivered.
    EXPECT_TRUE(api->UnregisterCallback(&other));
    bool reported = false;
    RunOnWorker(api, [&] { reported = api->LogEventMessage(nullptr, 1, 0, 0, "kept", "LucorAPI"); });
    EXPECT_TRUE(reported);
}

TEST_F(FrameTest, BlockingCallsFromTheWorkerFailAtOnce)
{
    bool found = true;
    bool registered = true;
    NullEvents handler;
    // Called on the worker thread itself, both blocking calls return false instead of waiting.
    RunOnWorker(api, [&] {
        found = api->FindControllers(0, "");
        registered = api->RegisterCallback(&handler);
    });
    EXPECT_FALSE(found);
    EXPECT_FALSE(registered);
    // The worker is still in service.
    EXPECT_TRUE(api->FindControllers(0, ""));
}

TEST(FrameApplication, LibraryMakesAndRemovesItsOwnApplication)
{
    // No application exists beforehand: the library creates one at init and removes it at exit.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    lucor_InitLucorAPI();
    EXPECT_NE(QCoreApplication::instance(), nullptr);
    lucor_ExitLucorAPI();
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(FrameApplication, HostApplicationIsKept)
{
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    // With the host's application alive, init uses it and exit leaves it in place; it ends with
    // this scope.
    QCoreApplication host(argc, argv);
    lucor_InitLucorAPI();
    EXPECT_EQ(QCoreApplication::instance(), &host);
    lucor_ExitLucorAPI();
    EXPECT_EQ(QCoreApplication::instance(), &host);
}

} // namespace
