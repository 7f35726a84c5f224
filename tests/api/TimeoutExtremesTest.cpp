// Every exported function that runs under the operation time-out, with the
// time-out at its extremes: nothing, the smallest, a second, the edges of
// what an int and an unsigned count in milliseconds and in seconds, beyond,
// infinity, below zero and not a number. Each call returns within its own
// bound and waits without spinning a core; against one simulated
// controller inside the private network namespace.
#include "BroadcastSamples.h"
#include "PrivateSerialFolder.h"
#include "SearchAgain.h"
#include "SimulatorSteps.h"
#include "TimeBounds.h"

#include "simulator/CSimulator.h"

#include <lucor/LucorSDK.h>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace lucor;
using namespace lucor::test;

namespace {

// What a time-out gives a blocking call: its whole work, too little for a
// device to answer, or nothing at all (it fails at once).
enum class Budget
{
    ENOUGH,
    TOO_LITTLE,
    NONE
};

struct TimeoutCase
{
    const char* name;
    double seconds;
    Budget budget;
};

const TimeoutCase kTimeouts[] = {
    {"0 (the fallback of 3 s)", 0.0, Budget::ENOUGH},
    {"the smallest above 0", DBL_TRUE_MIN, Budget::TOO_LITTLE},
    {"1 ms", 0.001, Budget::TOO_LITTLE},
    {"1 s", 1.0, Budget::ENOUGH},
    {"INT_MAX ms", INT_MAX / 1000.0, Budget::ENOUGH},
    {"INT_MAX + 1 ms", (INT_MAX + 1.0) / 1000.0, Budget::ENOUGH},
    {"UINT_MAX ms", UINT_MAX / 1000.0, Budget::ENOUGH},
    {"UINT_MAX + 1 ms", (UINT_MAX + 1.0) / 1000.0, Budget::ENOUGH},
    {"INT_MAX s", static_cast<double>(INT_MAX), Budget::ENOUGH},
    {"UINT_MAX s", static_cast<double>(UINT_MAX), Budget::ENOUGH},
    {"1e300 s", 1e300, Budget::ENOUGH},
    {"infinity", std::numeric_limits<double>::infinity(), Budget::ENOUGH},
    {"-1 s", -1.0, Budget::NONE},
    {"minus infinity", -std::numeric_limits<double>::infinity(), Budget::NONE},
    {"not a number", std::numeric_limits<double>::quiet_NaN(), Budget::NONE},
};

// Group broadcasts with these time-outs collect for longer than a test can
// wait: they are watched for a while in a process of their own.
bool CollectsForDays(double seconds)
{
    return seconds > 3600.0;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds(pthread_t thread)
{
    clockid_t clock{};
    timespec used{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return -1.0;
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// A wait costs the process next to nothing; a spin costs it a core for the
// whole call (the simulator's threads in this process answer meanwhile).
constexpr double kMostCpuShare = 0.5;
constexpr double kCpuAllowance = 0.3;

class TimeoutExtremesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ports.IsValid());
        AddNetworkController(simulator, sim::DefaultNetworkConfig(0));
        ASSERT_TRUE(simulator.Start()) << qPrintable(simulator.LastError());
        lucor_InitLucorAPI();
        api = lucor_GetLucorAPI();
        ASSERT_NE(api, nullptr);
    }

    void TearDown() override
    {
        lucor_ExitLucorAPI();
        simulator.Stop();
    }

    // The simulated controller, listed by a search with the default time-out.
    lucor_ILuController* Find()
    {
        lucor_ILucorAPI_SetOperationTimeout(api, 10.0);
        lucor_ILuController* found = nullptr;
        SearchUntilListed([&] { return lucor_ILucorAPI_FindControllers(api, LUCOR_CONNECTION_NETWORK, "*"); },
                          [&] {
                              lucor_ILuController** list = nullptr;
                              unsigned count = 0;
                              lucor_ILucorAPI_GetAllControllers(api, &list, &count);
                              found = count == 1 ? list[0] : nullptr;
                              return found != nullptr;
                          });
        return found;
    }

    // Runs the call, which must return within boundMs (scaled) and without
    // spinning; its result.
    bool Within(const char* call, qint64 boundMs, const std::function<bool()>& run)
    {
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = ProcessCpuSeconds();
        const bool result = run();
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        const double wall = static_cast<double>(clock.elapsed()) / 1000.0;
        EXPECT_LT(clock.elapsed(), ScaledMs(boundMs)) << call << " took too long";
        EXPECT_LE(cpu, kMostCpuShare * wall + kCpuAllowance)
            << call << " used " << cpu << " s of processor time in " << wall << " s";
        return result;
    }

    // The address the controller has already.
    static bool ChangeAddress(lucor_ILuController* controller)
    {
        const char* values[] = {"10.231.0.2", "255.255.255.0", "PERSISTENT", "Line 1"};
        unsigned count = 4;
        return lucor_ILuController_ChangeConnectionParams(controller, values, &count);
    }

    CPrivateSerialFolder ports;
    sim::CSimulator simulator;
    lucor_ILucorAPI* api = nullptr;
};

// Connect, read, trigger, abort and disconnect a controller, then search;
// with a time-out that gives nothing, each fails at once but those that
// need no time.
TEST_F(TimeoutExtremesTest, EveryBlockingCallReturnsWithinItsBound)
{
    for (const TimeoutCase& t : kTimeouts) {
        SCOPED_TRACE(t.name);
        lucor_ILuController* controller = Find();
        ASSERT_NE(controller, nullptr);
        lucor_ILucorAPI_SetOperationTimeout(api, t.seconds);
        const bool enough = t.budget == Budget::ENOUGH;

        const bool connected = Within("Connect", 3500, [&] { return lucor_ILuController_Connect(controller); });
        if (enough) {
            EXPECT_TRUE(connected);
        }
        if (t.budget == Budget::NONE) {
            EXPECT_FALSE(connected);
        }
        EXPECT_EQ(Within("IsConnected", 1000, [&] { return lucor_ILuController_IsConnected(controller); }), connected);
        if (connected) {
            const bool read = Within("a read-all", 3500, [&] {
                return lucor_ILuController_BeginTransaction(controller, LUCOR_TRANSACTION_READ_ALL) &&
                       lucor_ILuController_WaitForTransaction(controller);
            });
            if (enough) {
                EXPECT_TRUE(read);
            }
            // A wait that timed out has forgotten its transaction already.
            if (lucor_ILuController_GetTransaction(controller) != 0)
                lucor_ILuController_AbortTransaction(controller);
            const bool triggered = Within("SendSoftwareTrigger", 3500,
                                          [&] { return lucor_ILuController_SendSoftwareTrigger(controller, 0); });
            if (enough) {
                EXPECT_TRUE(triggered);
            }
            Within("a begun transaction aborted", 3500, [&] {
                if (lucor_ILuController_BeginTransaction(controller, LUCOR_TRANSACTION_READ_STATUS))
                    lucor_ILuController_AbortTransaction(controller);
                return true;
            });
            EXPECT_EQ(lucor_ILuController_GetTransaction(controller), 0);
        }
        Within("Disconnect", 3500, [&] {
            lucor_ILuController_Disconnect(controller);
            return true;
        });
        if (t.budget != Budget::NONE) {
            EXPECT_FALSE(lucor_ILuController_IsConnected(controller));
        }
        if (t.budget == Budget::NONE) {
            // Refused before anything is sent: no pause of 10 s follows.
            EXPECT_FALSE(Within("ChangeConnectionParams", 1000, [&] { return ChangeAddress(controller); }));
        }

        const bool searched = Within("FindControllers", 4000, [&] {
            return lucor_ILucorAPI_FindControllers(api, LUCOR_CONNECTION_NETWORK, "*");
        });
        if (t.budget != Budget::TOO_LITTLE) {
            EXPECT_EQ(searched, enough);
        }
    }
}

// Answered at once, each of its tries waits no longer than the answer, and
// the call returns after its pause however long the time-out.
TEST_F(TimeoutExtremesTest, AnAnsweredAddressChangeReturnsAfterItsPause)
{
    lucor_ILuController* controller = Find();
    ASSERT_NE(controller, nullptr);
    lucor_ILucorAPI_SetOperationTimeout(api, (UINT_MAX + 1.0) / 1000.0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(Within("ChangeConnectionParams", 13000, [&] { return ChangeAddress(controller); }));
    EXPECT_GE(clock.elapsed(), 10000) << "the pause while the device restarts its network";
}

// The group broadcast collects for the whole time-out, waiting for each
// answer; the time-outs it collects for days with are watched below.
TEST_F(TimeoutExtremesTest, AGroupBroadcastCollectsForItsTimeoutWithoutSpinning)
{
    const GroupBroadcastParams params = ProgramList();
    for (const TimeoutCase& t : kTimeouts) {
        if (CollectsForDays(t.seconds))
            continue;
        SCOPED_TRACE(t.name);
        lucor_ILucorAPI_SetOperationTimeout(api, t.seconds);
        std::vector<std::string> rows;
        QElapsedTimer clock;
        clock.start();
        const qint64 collectMs = t.seconds == 0.0 ? 3000 : t.budget == Budget::ENOUGH ? 1000 : 0;
        EXPECT_TRUE(Within("GroupBroadcast", collectMs + 1000,
                           [&] { return lucor_ILucorAPI_GroupBroadcast(api, &params, &rows); }));
        EXPECT_GE(clock.elapsed(), collectMs);
    }
}

// Watches a group broadcast with this time-out for a second, beside a
// thread that spins for the same second (the share of a core this machine
// gives a spin now), and ends the process: 0 when the broadcast still
// collects and took less than a fifth of what the spin took.
[[noreturn]] void WatchGroupBroadcastAndExit(double seconds)
{
    lucor_InitLucorAPI();
    lucor_ILucorAPI* api = lucor_GetLucorAPI();
    lucor_ILucorAPI_SetOperationTimeout(api, seconds);
    const GroupBroadcastParams params = ProgramList();
    std::vector<std::string> rows;
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        lucor_ILucorAPI_GroupBroadcast(api, &params, &rows);
        returned = true;
    });
    std::atomic<bool> stop{false};
    std::thread spinner([&] {
        while (!stop)
            ;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(ScaledMs(300)));
    const double callerBefore = ThreadCpuSeconds(caller.native_handle());
    const double spinnerBefore = ThreadCpuSeconds(spinner.native_handle());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double used = ThreadCpuSeconds(caller.native_handle()) - callerBefore;
    const double spun = ThreadCpuSeconds(spinner.native_handle()) - spinnerBefore;
    std::fprintf(stderr, "in 1 s the broadcasting thread used %.3f s of processor time, a spinning one %.3f s%s\n",
                 used, spun, returned ? "; the broadcast returned" : "");
    std::fflush(stderr);
    _exit(!returned && used >= 0.0 && spun > 0.0 && used < 0.2 * spun ? 0 : 1);
}

// In a process of its own, which ends with the broadcast still collecting:
// the calling thread must wait for answers, not spin on a wait that a
// time-out beyond 2^31 ms turned negative.
TEST(TimeoutExtremesDeathTest, AGroupBroadcastOfDaysWaitsWithoutSpinning)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const TimeoutCase& t : kTimeouts) {
        if (!CollectsForDays(t.seconds))
            continue;
        SCOPED_TRACE(t.name);
        EXPECT_EXIT(WatchGroupBroadcastAndExit(t.seconds), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
