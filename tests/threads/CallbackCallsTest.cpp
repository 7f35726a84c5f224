// Calls a host makes from inside its callback, which runs on the library's
// worker thread: fired by a connect while a host thread goes on into a call
// that waits for that worker (IsConnected, or the callback's unregistration).
// Every such call must return at once and change nothing, so that the host's
// calls return and its own exit still works. A call that does not return would hold the whole library, so
// each step has a bounded wait that ends the program instead of hanging.
// Runs inside the private network namespace.
#include "BroadcastSamples.h"
#include "PrivateSerialFolder.h"
#include "SearchAgain.h"
#include "TimeBounds.h"

#include "simulator/CSimulator.h"

#include <lucor/LucorSDK.h>

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

using namespace lucor;
using namespace lucor::sim;
using namespace lucor::test;

namespace {

constexpr int kBoundMs = 20000;
// Long enough for the host thread to be waiting inside its second call.
constexpr int kHostSettleMs = 300;

// What the callback does once, on the connect's message.
std::function<void()> g_onConnected;
// The host thread is about to make its second call.
std::atomic<bool> g_hostGoesOn{false};

void LUCOR_CALL OnEvent(lucor_ILucorAPI*, lucor_ILuController*, int event, const EventMessageData* record)
{
    if (event != LUCOR_EVENT_LOG_MESSAGE || std::strcmp(record->message, "Connected to device.") != 0 ||
        !g_onConnected)
        return;
    const std::function<void()> action = std::move(g_onConnected);
    g_onConnected = nullptr;
    QElapsedTimer clock;
    clock.start();
    while (!g_hostGoesOn && clock.elapsed() < ScaledMs(kBoundMs))
        QThread::msleep(1);
    QThread::msleep(kHostSettleMs);
    action();
}

// Runs fn on the calling thread under a watchdog: when fn has not returned
// within the bound the library is wedged for good, and the program ends as
// failed.
void WithinBound(const char* what, const std::function<void()>& fn)
{
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!returned.wait_for(lock, std::chrono::milliseconds(ScaledMs(kBoundMs)), [&] { return done; })) {
            std::fprintf(stderr, "FAILED: %s did not return within %d ms\n", what, ScaledMs(kBoundMs));
            std::fflush(stderr);
            std::_Exit(1);
        }
    });
    fn();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    returned.notify_one();
    watchdog.join();
}

class CallbackCallsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ports.IsValid());
        ASSERT_EQ(simulator.AddNetworkController(DefaultNetworkConfig(0)), 0) << qPrintable(simulator.LastError());
        ASSERT_TRUE(simulator.Start()) << qPrintable(simulator.LastError());
        g_hostGoesOn = false;
        g_onConnected = nullptr;
        lucor_InitLucorAPI();
        api = lucor_GetLucorAPI();
        ASSERT_NE(api, nullptr);
        lucor_ILuController** list = nullptr;
        unsigned count = 0;
        ASSERT_TRUE(SearchUntilListed(
            [this] { return lucor_ILucorAPI_FindControllers(api, LUCOR_CONNECTION_NETWORK, "NWLUX"); },
            [&] {
                lucor_ILucorAPI_GetAllControllers(api, &list, &count);
                return count > 0;
            }));
        ASSERT_EQ(count, 1u);
        controller = list[0];
        ASSERT_TRUE(lucor_ILucorAPI_RegisterCallback(api, OnEvent));
    }

    void TearDown() override
    {
        if (lucor_GetLucorAPI())
            WithinBound("the host's exit", [] { lucor_ExitLucorAPI(); });
        g_onConnected = nullptr;
        simulator.Stop();
    }

    // The host thread: Connect, whose message fires the callback, and at once
    // a call that needs the worker the callback runs on (IsConnected unless
    // said otherwise).
    void ConnectAndAsk(const std::function<void()>& next = nullptr)
    {
        WithinBound("Connect and the call after it", [&] {
            connected = lucor_ILuController_Connect(controller);
            g_hostGoesOn = true;
            if (next)
                next();
            else
                stillConnected = lucor_ILuController_IsConnected(controller);
        });
    }

    CPrivateSerialFolder ports;
    CSimulator simulator;
    lucor_ILucorAPI* api = nullptr;
    lucor_ILuController* controller = nullptr;
    bool connected = false;
    bool stillConnected = false;
};

TEST_F(CallbackCallsTest, AGroupBroadcastFromTheCallbackReturnsFalseAndSendsNothing)
{
    std::atomic<bool> sent{true};
    std::atomic<qint64> tookMs{-1};
    g_onConnected = [&] {
        const GroupBroadcastParams params = ProgramList();
        std::vector<std::string> rows{"earlier row"};
        QElapsedTimer clock;
        clock.start();
        sent = lucor_ILucorAPI_GroupBroadcast(api, &params, &rows);
        tookMs = clock.elapsed();
        EXPECT_EQ(rows, std::vector<std::string>{"earlier row"});
    };
    simulator.ClearReceived();

    ConnectAndAsk();

    EXPECT_TRUE(connected);
    EXPECT_TRUE(stillConnected);
    EXPECT_FALSE(sent);
    EXPECT_GE(tookMs, 0);
    EXPECT_LT(tookMs, ScaledMs(1000)) << "at once, not after a collection time";
    QThread::msleep(200);
    for (const ReceivedDatagram& datagram : simulator.ReceivedDatagrams())
        EXPECT_FALSE(datagram.bytes.startsWith("Norvake#G#")) << datagram.bytes.constData();
    // The worker serves the host as before.
    EXPECT_TRUE(lucor_ILuController_IsConnected(controller));
}

TEST_F(CallbackCallsTest, AnExitFromTheCallbackReturnsAndLeavesTheLibraryRunning)
{
    std::atomic<bool> returned{false};
    std::atomic<bool> handleKept{false};
    g_onConnected = [&] {
        lucor_ExitLucorAPI();
        returned = true;
        handleKept = lucor_GetLucorAPI() == api;
    };

    ConnectAndAsk();

    EXPECT_TRUE(returned);
    EXPECT_TRUE(handleKept);
    EXPECT_TRUE(connected);
    EXPECT_TRUE(stillConnected);
    EXPECT_EQ(lucor_GetLucorAPI(), api);
    EXPECT_TRUE(lucor_ILuController_IsConnected(controller));
    lucor_ILuController_Disconnect(controller);
    EXPECT_FALSE(lucor_ILuController_IsConnected(controller));

    WithinBound("the host's exit", [] { lucor_ExitLucorAPI(); });
    EXPECT_EQ(lucor_GetLucorAPI(), nullptr);
}

// The host unregisters its callback while the callback, on the worker,
// unregisters too: the worker's call returns false at once, the host's
// goes through.
TEST_F(CallbackCallsTest, AnUnregistrationFromTheCallbackReturnsWhileTheHostUnregisters)
{
    std::atomic<int> fromCallback{-1};
    g_onConnected = [&] { fromCallback = lucor_ILucorAPI_UnregisterCallback(api, OnEvent) ? 1 : 0; };
    bool fromHost = false;

    ConnectAndAsk([&] { fromHost = lucor_ILucorAPI_UnregisterCallback(api, OnEvent); });

    EXPECT_TRUE(connected);
    EXPECT_EQ(fromCallback, 0);
    EXPECT_TRUE(fromHost);
    EXPECT_FALSE(lucor_ILucorAPI_UnregisterCallback(api, OnEvent)) << "nothing registered any more";
    EXPECT_TRUE(lucor_ILucorAPI_RegisterCallback(api, OnEvent));
}

} // namespace
