// The API family of the exported functions, called as a host calls them.
#include <lucor/LucorSDK.h>

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <string>
#include <thread>

namespace {

// The library's worker threads in this process now: Qt names a thread after
// its class, which the kernel keeps to 15 characters.
int WorkerThreadCount()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            // Skips the . and .. entries; every other entry is one thread of this process.
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            // Only threads named exactly this are counted.
            count += name == "lucor::CLucorAP" ? 1 : 0;
        }
        closedir(tasks);
    }
    return count;
}

// Each case starts from its own init and ends with exit.
class ExportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lucor_InitLucorAPI();
        api = lucor_GetLucorAPI();
        // A fatal failure in SetUp stops the case before its body runs with a null api.
        ASSERT_NE(api, nullptr);
    }
    void TearDown() override { lucor_ExitLucorAPI(); }

    lucor_ILucorAPI* api = nullptr;
};

TEST(ExportsLifeCycle, NoHandleBeforeInitAndAfterExit)
{
    EXPECT_EQ(lucor_GetLucorAPI(), nullptr);
    lucor_InitLucorAPI();
    EXPECT_NE(lucor_GetLucorAPI(), nullptr);
    lucor_ExitLucorAPI();
    EXPECT_EQ(lucor_GetLucorAPI(), nullptr);
}

// A second init while an API lives does nothing: the living handle stays,
// and one exit ends it without leaving a worker thread behind.
TEST(ExportsLifeCycle, ASecondInitKeepsTheLivingApi)
{
    // Asserted first, so a worker left over by an earlier case fails here instead of skewing the
    // counts below.
    ASSERT_EQ(WorkerThreadCount(), 0) << "none left by the case before";
    lucor_InitLucorAPI();
    lucor_ILucorAPI* first = lucor_GetLucorAPI();
    ASSERT_NE(first, nullptr);
    // A value other than the default 10 shows whether the second init replaced the API: a new one
    // would report 10 again.
    lucor_ILucorAPI_SetOperationTimeout(first, 2.5);
    lucor_InitLucorAPI();
    EXPECT_EQ(lucor_GetLucorAPI(), first);
    EXPECT_EQ(lucor_ILucorAPI_GetOperationTimeout(lucor_GetLucorAPI()), 2.5);
    EXPECT_EQ(WorkerThreadCount(), 1) << "one worker thread";
    lucor_ExitLucorAPI();
    EXPECT_EQ(lucor_GetLucorAPI(), nullptr);
    EXPECT_EQ(WorkerThreadCount(), 0) << "no worker thread left";
}

// Exit returns only once the worker thread has ended entirely, its
// thread-end handlers included: a host may unload the library right then.
TEST(ExportsLifeCycle, NoWorkerThreadIsLeftOnceExitReturns)
{
    ASSERT_EQ(WorkerThreadCount(), 0) << "none left by the case before";
    int left = 0;
    // A hundred cycles let a worker that only now and then outlives exit show up; left sums the
    // leftovers of all of them.
    for (int cycle = 0; cycle < 100; ++cycle) {
        lucor_InitLucorAPI();
        ASSERT_NE(lucor_GetLucorAPI(), nullptr);
        lucor_ExitLucorAPI();
        left += WorkerThreadCount();
    }
    EXPECT_EQ(left, 0) << "cycles of 100 whose worker was still there";
}

TEST_F(ExportsTest, VersionAndSupportedModels)
{
    EXPECT_STREQ(lucor_ILucorAPI_GetAPIVersion(api), "1.3.0.0");
    EXPECT_STREQ(lucor_ILucorAPI_GetSupportedControllers(api), "LU1,LU6,NWLUX,PWLUX");
}

TEST_F(ExportsTest, OperationTimeoutIsStoredUnchanged)
{
    EXPECT_EQ(lucor_ILucorAPI_GetOperationTimeout(api), 10.0);
    // Zero and negative values come back exactly as set, neither clamped nor replaced by the
    // default.
    for (double value : {0.0, -1.0, 2.5}) {
        lucor_ILucorAPI_SetOperationTimeout(api, value);
        EXPECT_EQ(lucor_ILucorAPI_GetOperationTimeout(api), value);
    }
}

TEST_F(ExportsTest, NegativeTimeoutFailsBlockingCallsAtOnce)
{
    // A negative time-out makes the blocking call fail, while 0 is not taken as already expired,
    // so the call goes through.
    lucor_ILucorAPI_SetOperationTimeout(api, -1.0);
    EXPECT_FALSE(lucor_ILucorAPI_FindControllers(api, 5, ""));
    lucor_ILucorAPI_SetOperationTimeout(api, 0.0);
    EXPECT_TRUE(lucor_ILucorAPI_FindControllers(api, 0, ""));
}

TEST_F(ExportsTest, AddressTexts)
{
    // The text reads the address from its highest byte down: C0 is 192, A8 is 168, then 0 and 1.
    EXPECT_STREQ(lucor_ILucorAPI_IPAddressToString(api, 0xC0A80001u), "192.168.0.1");
    // Parsing reverses it; in the next check 300 is 0x12C, of which only the low byte 0x2C lands
    // in 0x0A2C0102.
    EXPECT_EQ(lucor_ILucorAPI_StringToIPAddress(api, "192.168.0.1"), 0xC0A80001u);
    // Only the low 8 bits of each number count; leading blanks are allowed.
    EXPECT_EQ(lucor_ILucorAPI_StringToIPAddress(api, " 10. 300.1.2"), 0x0A2C0102u);
    EXPECT_EQ(lucor_ILucorAPI_StringToIPAddress(api, "not an address"), 0u);
    // Each of these, edge values included, survives the trip to text and back.
    for (unsigned address : {0u, 1u, 0x7F000001u, 0xC0A80001u, 0xFFFFFFFFu}) {
        const std::string text = lucor_ILucorAPI_IPAddressToString(api, address);
        EXPECT_EQ(lucor_ILucorAPI_StringToIPAddress(api, text.c_str()), address) << text;
    }
    EXPECT_STREQ(lucor_ILucorAPI_MACAddressToString(api, 0x00000A1B2C3D4E5FULL), "0A:1B:2C:3D:4E:5F");
    // Only the low 48 bits make the MAC text; the top 16 bits, here 0xFFFF, are ignored.
    EXPECT_STREQ(lucor_ILucorAPI_MACAddressToString(api, 0xFFFF0A1B2C3D4E5FULL), "0A:1B:2C:3D:4E:5F");
}

TEST_F(ExportsTest, TextSlotsBelongToTheFunctionAndTheThread)
{
    // Each text function returns a pointer into a slot of its own on the calling thread.
    const char* first = lucor_ILucorAPI_IPAddressToString(api, 0x01020304u);
    const char* mac = lucor_ILucorAPI_MACAddressToString(api, 1);
    EXPECT_STREQ(first, "1.2.3.4");
    EXPECT_STREQ(mac, "00:00:00:00:00:01");
    const char* second = lucor_ILucorAPI_IPAddressToString(api, 0x05060708u);
    EXPECT_STREQ(second, "5.6.7.8");
    // The IP call in between left the MAC text in place: the slots are per function.
    EXPECT_STREQ(mac, "00:00:00:00:00:01");

    const char* mine = lucor_ILucorAPI_GetAPIVersion(api);
    const char* theirs = nullptr;
    std::thread other([&] {
        theirs = lucor_ILucorAPI_GetAPIVersion(api);
        lucor_ILucorAPI_IPAddressToString(api, 0x0A0B0C0Du);
    });
    other.join();
    // Another thread gets a different buffer for the same function, and its own calls leave this
    // thread's text unchanged.
    EXPECT_NE(mine, theirs);
    EXPECT_STREQ(second, "5.6.7.8");
}

TEST_F(ExportsTest, EmptyControllerListsGiveNullAndZero)
{
    // The sentinels 1 and 99 show that the call writes null and 0 instead of leaving its outputs
    // untouched.
    lucor_ILuController** list = reinterpret_cast<lucor_ILuController**>(1);
    unsigned count = 99;
    lucor_ILucorAPI_GetAllControllers(api, &list, &count);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0u);
    list = reinterpret_cast<lucor_ILuController**>(1);
    count = 99;
    lucor_ILucorAPI_GetControllers(api, 5, "", &list, &count);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0u);
    // The lookup and the dummy creation both give null here.
    EXPECT_EQ(lucor_ILucorAPI_GetControllerByUnique(api, "00:00:00:00:00:01"), nullptr);
    EXPECT_EQ(lucor_ILucorAPI_CreateDummyController(api, "a", "b"), nullptr);
}

// Two distinct callbacks that do nothing, so registrations can be told apart by pointer.
void LUCOR_CALL IgnoreEvent(lucor_ILucorAPI*, lucor_ILuController*, int, const EventMessageData*) {}
void LUCOR_CALL OtherEvent(lucor_ILucorAPI*, lucor_ILuController*, int, const EventMessageData*) {}

TEST_F(ExportsTest, OneCallbackAtATime)
{
    // Unregistering with nothing registered fails, and a second callback is refused until the
    // first one is unregistered.
    EXPECT_FALSE(lucor_ILucorAPI_UnregisterCallback(api, IgnoreEvent));
    EXPECT_TRUE(lucor_ILucorAPI_RegisterCallback(api, IgnoreEvent));
    EXPECT_FALSE(lucor_ILucorAPI_RegisterCallback(api, OtherEvent));
    EXPECT_TRUE(lucor_ILucorAPI_UnregisterCallback(api, IgnoreEvent));
    EXPECT_TRUE(lucor_ILucorAPI_RegisterCallback(api, OtherEvent));
    EXPECT_TRUE(lucor_ILucorAPI_UnregisterCallback(api, OtherEvent));
}

TEST_F(ExportsTest, NullCallbackLeavesRegistrationOpen)
{
    // Registering null succeeds but holds nothing, so the next registration still succeeds.
    EXPECT_TRUE(lucor_ILucorAPI_RegisterCallback(api, nullptr));
    EXPECT_TRUE(lucor_ILucorAPI_RegisterCallback(api, IgnoreEvent));
}

TEST(ExportsLifeCycle, ExitWithRegisteredCallbackThenStartAgain)
{
    lucor_InitLucorAPI();
    EXPECT_TRUE(lucor_ILucorAPI_RegisterCallback(lucor_GetLucorAPI(), IgnoreEvent));
    lucor_ExitLucorAPI();
    EXPECT_EQ(lucor_GetLucorAPI(), nullptr);
    // The callback registered before exit does not carry over: after a new init, registering again
    // succeeds.
    lucor_InitLucorAPI();
    EXPECT_TRUE(lucor_ILucorAPI_RegisterCallback(lucor_GetLucorAPI(), IgnoreEvent));
    lucor_ExitLucorAPI();
}

} // namespace
