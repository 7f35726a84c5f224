// Host threads against the library at once, as a multi-threaded host uses
// it: each thread drives its own controller through the exported functions
// (blocking calls, polling and direct reads and writes) while the worker's
// timer steps the transactions, device reports arrive as callbacks and
// further threads read the shared parts of the API. Then an exit while a
// transaction is pending. Built with the thread sanitizer by scripts/test.
// Runs inside the private network namespace.
#include "PrivateSerialFolder.h"
#include "SearchAgain.h"
#include "TimeBounds.h"
#include "simulator/CSimulator.h"

#include <lucor/LucorSDK.h>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace lucor::sim;
using lucor::test::CPrivateSerialFolder;
using lucor::test::ScaledMs;
using lucor::test::ScaledMsBelow;
using lucor::test::SearchUntilListed;

namespace {

constexpr int kControllers = 4;
constexpr int kRounds = 12;
constexpr int kMessagesPerController = 5;
// How long lucor_ExitLucorAPI waits for its worker before it ends the thread.
constexpr qint64 kExitWaitMs = 3000;

std::atomic<int> g_reports{0};
std::atomic<int> g_connectionMessages{0};
std::mutex g_textsMutex;
std::vector<std::string> g_reportTexts;

void LUCOR_CALL OnEvent(lucor_ILucorAPI*, lucor_ILuController*, int event, const EventMessageData* record)
{
    if (event != LUCOR_EVENT_LOG_MESSAGE || !record)
        return;
    if (std::strcmp(record->source, "Controller") == 0) {
        std::lock_guard<std::mutex> lock(g_textsMutex);
        g_reportTexts.emplace_back(record->message);
        ++g_reports;
    } else {
        ++g_connectionMessages;
    }
}

class ThreadStressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ports.IsValid());
        for (int n = 0; n < kControllers; ++n)
            ASSERT_EQ(simulator.AddNetworkController(DefaultNetworkConfig(n)), n) << qPrintable(simulator.LastError());
        ASSERT_TRUE(simulator.Start()) << qPrintable(simulator.LastError());
        lucor_InitLucorAPI();
        api = lucor_GetLucorAPI();
        ASSERT_NE(api, nullptr);
        ASSERT_TRUE(lucor_ILucorAPI_RegisterCallback(api, OnEvent));
    }

    void TearDown() override
    {
        if (lucor_GetLucorAPI()) {
            lucor_ILucorAPI_UnregisterCallback(lucor_GetLucorAPI(), OnEvent);
            lucor_ExitLucorAPI();
        }
        simulator.Stop();
    }

    // The controllers as a search lists them, in the simulator's order; the
    // search is made again if need be (see SearchAgain.h) until every one is.
    std::vector<lucor_ILuController*> Search()
    {
        std::vector<lucor_ILuController*> found(kControllers, nullptr);
        SearchUntilListed(
            [&] {
                const bool ran = lucor_ILucorAPI_FindControllers(api, LUCOR_CONNECTION_NETWORK, "NWLUX");
                EXPECT_TRUE(ran);
                return ran;
            },
            [&] {
                found = Listed();
                return std::count(found.begin(), found.end(), nullptr) == 0;
            });
        return found;
    }

    // The listed controllers in the simulator's order (null where one is not).
    std::vector<lucor_ILuController*> Listed()
    {
        lucor_ILuController** list = nullptr;
        unsigned count = 0;
        lucor_ILucorAPI_GetAllControllers(api, &list, &count);
        std::vector<lucor_ILuController*> found(kControllers, nullptr);
        for (unsigned i = 0; i < count; ++i) {
            const std::string serial = lucor_ILuController_GetSerialNumber(list[i]);
            for (int n = 0; n < kControllers; ++n) {
                if (simulator.Config(n).mac.toStdString() == serial)
                    found[size_t(n)] = list[i];
            }
        }
        return found;
    }

    CPrivateSerialFolder ports;
    CSimulator simulator;
    lucor_ILucorAPI* api = nullptr;
};

// One host thread's work on its own controller; false at the first thing
// that does not hold.
bool DriveController(lucor_ILucorAPI* api, lucor_ILuController* controller, int n, std::string* failure)
{
    const auto fail = [&](const std::string& what) {
        *failure = "controller " + std::to_string(n) + ": " + what;
        return false;
    };
    if (!lucor_ILuController_Connect(controller) || !lucor_ILuController_IsConnected(controller))
        return fail("connect");
    if (!lucor_ILuController_BeginTransaction(controller, LUCOR_TRANSACTION_READ_ALL) ||
        !lucor_ILuController_WaitForTransaction(controller))
        return fail("first read");
    lucor_ILuTiming* timing = lucor_ILuController_GetTiming(controller);
    lucor_ILuPhysOutput* output = lucor_ILuController_GetPhysOutput(controller);
    const int types[] = {LUCOR_TRANSACTION_READ_ALL,
                         LUCOR_TRANSACTION_WRITE_PARAMS,
                         LUCOR_TRANSACTION_READ_STATUS,
                         LUCOR_TRANSACTION_READ_TRIGGER_ACTIVE,
                         LUCOR_TRANSACTION_WRITE_TRIGGER_ACTIVE,
                         LUCOR_TRANSACTION_READ_PARAMS};
    for (int round = 0; round < kRounds; ++round) {
        const int type = types[(round + n) % 6];
        // The host's own values, written by the write types.
        const double current = 0.01 * (n + 1) + 0.001 * round;
        lucor_IRangeValue_SetValue(lucor_ILuPhysOutput_GetCurrentOutputParams(output, 0), current);
        lucor_ILuTiming_SetTriggerActive(timing, 0, round % 2);
        if (!lucor_ILuController_BeginTransaction(controller, type))
            return fail("begin " + std::to_string(type));
        // Poll as the program does while the worker's timer steps it.
        QElapsedTimer clock;
        clock.start();
        while (!lucor_ILuController_IsTransactionDone(controller) && clock.elapsed() < ScaledMs(5000)) {
            lucor_ILuController_GetTransaction(controller);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!lucor_ILuController_WaitForTransaction(controller))
            return fail("wait " + std::to_string(type));
        // Direct reads between the operations.
        const char* version = lucor_ILucorAPI_GetAPIVersion(api);
        const char* address = lucor_ILucorAPI_IPAddressToString(api, 0x0AE70002u + uint32_t(n << 8));
        if (std::strcmp(version, "1.3.0.0") != 0 || std::strlen(address) < 7)
            return fail("result slots");
        if (lucor_ILuController_GetTemperature(controller) != 32.5 ||
            lucor_ILuController_GetLightheadCount(controller) != 1)
            return fail("values after " + std::to_string(type));
        if (!lucor_ILuController_SendSoftwareTrigger(controller, round % 4))
            return fail("trigger");
    }
    lucor_ILuController_Disconnect(controller);
    return !lucor_ILuController_IsConnected(controller) || fail("disconnect");
}

TEST_F(ThreadStressTest, HostThreadsTransactWhileReportsArrive)
{
    const std::vector<lucor_ILuController*> controllers = Search();
    for (lucor_ILuController* c : controllers)
        ASSERT_NE(c, nullptr);
    for (int n = 0; n < kControllers; ++n) {
        for (int m = 0; m < kMessagesPerController; ++m)
            simulator.QueueDeviceMessage(n, DeviceMessage{2, 1, n, m});
    }
    g_reports = 0;
    g_connectionMessages = 0;

    std::atomic<bool> done{false};
    std::vector<std::string> failures(kControllers);
    std::vector<int> passed(kControllers, 0);
    std::vector<std::thread> hosts;
    for (int n = 0; n < kControllers; ++n) {
        hosts.emplace_back([&, n] {
            passed[size_t(n)] = DriveController(api, controllers[size_t(n)], n, &failures[size_t(n)]) ? 1 : 0;
        });
    }
    // Threads of their own that touch only the shared parts meanwhile.
    std::thread reader([&] {
        while (!done) {
            lucor_ILuController** list = nullptr;
            unsigned count = 0;
            lucor_ILucorAPI_GetAllControllers(api, &list, &count);
            EXPECT_EQ(count, unsigned(kControllers));
            EXPECT_STREQ(lucor_ILucorAPI_GetSupportedControllers(api), "LU1,LU6,NWLUX,PWLUX");
            EXPECT_STREQ(lucor_ILucorAPI_MACAddressToString(api, 0x02A0B1C20000ull), "02:A0:B1:C2:00:00");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::thread timeouts([&] {
        while (!done) {
            lucor_ILucorAPI_SetOperationTimeout(api, 10.0);
            EXPECT_EQ(lucor_ILucorAPI_GetOperationTimeout(api), 10.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (std::thread& host : hosts)
        host.join();
    done = true;
    reader.join();
    timeouts.join();

    for (int n = 0; n < kControllers; ++n)
        EXPECT_TRUE(passed[size_t(n)]) << failures[size_t(n)];
    EXPECT_EQ(g_reports, kControllers * kMessagesPerController);
    // Connected and disconnected, each reported.
    EXPECT_EQ(g_connectionMessages, 2 * kControllers);
    for (int n = 0; n < kControllers; ++n)
        EXPECT_GE(simulator.State(n).storeCount, kRounds / 6);
}

TEST_F(ThreadStressTest, ExitWhileATransactionIsPending)
{
    std::vector<lucor_ILuController*> controllers = Search();
    ASSERT_NE(controllers[0], nullptr);
    ASSERT_NE(controllers[1], nullptr);
    // An exit whose worker waits for the device is held until the slow
    // answer comes or for the whole of the exit's own wait for that worker
    // (which then ends it): the bound stays below both in every build.
    const qint64 exitMs = ScaledMsBelow(2000, kExitWaitMs);
    // One transaction still waits for its slow answer, another is being
    // stepped by the worker's timer, when the host exits.
    ControllerFaults slow;
    slow.replyDelayMs = int(2 * exitMs);
    simulator.SetFaults(0, slow);
    ControllerFaults flood;
    flood.lineFlood = true;
    simulator.SetFaults(1, flood);
    for (int n = 0; n < 2; ++n)
        ASSERT_TRUE(lucor_ILuController_Connect(controllers[size_t(n)]));
    lucor_ILuController_BeginTransaction(controllers[1], LUCOR_TRANSACTION_READ_STATUS);
    std::thread other([&] { lucor_ILuController_BeginTransaction(controllers[0], LUCOR_TRANSACTION_READ_ALL); });
    other.join();

    QElapsedTimer clock;
    clock.start();
    lucor_ILucorAPI_UnregisterCallback(api, OnEvent);
    lucor_ExitLucorAPI();
    EXPECT_LT(clock.elapsed(), exitMs) << "the worker stops without waiting for the device";
    EXPECT_EQ(lucor_GetLucorAPI(), nullptr);
    EXPECT_TRUE(
        simulator.WaitUntil([&] { return simulator.OpenConnections(0) + simulator.OpenConnections(1) == 0; },
                            ScaledMs(3000)))
        << "the connections are closed with their controllers";

    // A new life of the library finds and reads the controllers again.
    simulator.SetFaults(0, ControllerFaults());
    simulator.SetFaults(1, ControllerFaults());
    lucor_InitLucorAPI();
    api = lucor_GetLucorAPI();
    ASSERT_TRUE(lucor_ILucorAPI_RegisterCallback(api, OnEvent));
    controllers = Search();
    ASSERT_NE(controllers[0], nullptr);
    ASSERT_TRUE(lucor_ILuController_Connect(controllers[0]));
    EXPECT_TRUE(lucor_ILuController_BeginTransaction(controllers[0], LUCOR_TRANSACTION_READ_ALL) &&
                lucor_ILuController_WaitForTransaction(controllers[0]));
}

} // namespace
