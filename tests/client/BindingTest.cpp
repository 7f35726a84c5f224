// The typed binding and the callback bridge against the real library.
#include "CFakeController.h"
#include "ClientTestSupport.h"
#include "main/CCallbackEventHandler.h"
#include "main/CallbackDispatch.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace lucor::test {
namespace {

// Gives each test a fresh API, set up in SetUp and exited in TearDown.
class BindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitLucorAPI();
        api = GetLucorAPI();
        // An ASSERT in SetUp keeps the test body from running with a null API.
        ASSERT_FALSE(api.IsNull());
    }
    void TearDown() override { ExitLucorAPI(); }

    ILucorAPI api;
};

// Records each callback in arrival order; devices and messages stay index-aligned because
// LogEventMessage pushes to both.
struct CRecordingHandler : ICallbackEvent
{
    void OnConnect(ILuController controller) override { connects.push_back(controller); }
    void OnDisconnect(ILuController controller) override { disconnects.push_back(controller); }
    void LogEventMessage(ILuController controller, EventMessage message) override
    {
        devices.push_back(controller);
        messages.push_back(message);
    }
    std::vector<ILuController> connects, disconnects, devices;
    std::vector<EventMessage> messages;
};

// Runs without the fixture so it can see the state before init: null before init, the same handle
// on repeated calls, and null again after exit.
TEST(BindingLifeCycle, NoApiBeforeInitAndAfterExit)
{
    EXPECT_TRUE(GetLucorAPI().IsNull());
    InitLucorAPI();
    EXPECT_FALSE(GetLucorAPI().IsNull());
    EXPECT_EQ(GetLucorAPI(), GetLucorAPI());
    ExitLucorAPI();
    EXPECT_TRUE(GetLucorAPI().IsNull());
}

TEST_F(BindingTest, VersionAndEmptyControllerList)
{
    EXPECT_EQ(api.GetAPIVersion(), "1.3.0.0");
    EXPECT_TRUE(api.GetAllControllers().empty());
}

// Only one handler is accepted per API, so the second registration returns false.
TEST_F(BindingTest, SecondRegistrationForTheSameApiIsRefused)
{
    CRecordingHandler first, second;
    EXPECT_TRUE(api.RegisterCallback(&first));
    EXPECT_FALSE(api.RegisterCallback(&second));
}

TEST_F(BindingTest, DispatchReachesTheRegisteredHandler)
{
    CRecordingHandler handler;
    ASSERT_TRUE(api.RegisterCallback(&handler));
    // Calls the dispatcher directly with raw handles; the two controllers are addresses of two
    // ints, used here only as distinct values to compare.
    auto* apiHandle = static_cast<lucor_ILucorAPI*>(api.Handle());
    int devices[2] = {};
    auto* controller = reinterpret_cast<lucor_ILuController*>(&devices[0]);
    auto* other = reinterpret_cast<lucor_ILuController*>(&devices[1]);

    DispatchCallbackEvent(apiHandle, controller, LUCOR_EVENT_CONNECT, nullptr);
    DispatchCallbackEvent(apiHandle, other, LUCOR_EVENT_DISCONNECT, nullptr);
    ASSERT_EQ(handler.connects.size(), 1u);
    ASSERT_EQ(handler.disconnects.size(), 1u);
    EXPECT_EQ(handler.connects[0].Handle(), controller);
    EXPECT_EQ(handler.disconnects[0].Handle(), other);

    // Three records, with full, empty and null texts; null texts must arrive as empty strings.
    const EventMessageData full{1, 1700000000, LUCOR_PRIORITY_ERROR, 42, "Could not connect to device.", "LucorAPI"};
    const EventMessageData empty{1, 5, LUCOR_PRIORITY_INFO, 0, "", ""};
    const EventMessageData null{1, 6, LUCOR_PRIORITY_WARNING, 7, nullptr, nullptr};
    for (const EventMessageData* record : {&full, &empty, &null})
        DispatchCallbackEvent(apiHandle, controller, LUCOR_EVENT_LOG_MESSAGE, record);
    ASSERT_EQ(handler.messages.size(), 3u);
    EXPECT_EQ(handler.messages[0].time, 1700000000);
    // The test expects LUCOR_PRIORITY_ERROR to arrive as the number 2.
    EXPECT_EQ(handler.messages[0].priority, 2u);
    EXPECT_EQ(handler.messages[0].code, 42u);
    EXPECT_EQ(handler.messages[0].message, "Could not connect to device.");
    EXPECT_EQ(handler.messages[0].source, "LucorAPI");
    for (int i : {1, 2}) {
        EXPECT_EQ(handler.messages[i].message, "");
        EXPECT_EQ(handler.messages[i].source, "");
    }
    // Code 7 from the null record shows that the rest of that record was still copied.
    EXPECT_EQ(handler.messages[2].code, 7u);
}

TEST_F(BindingTest, ReportForAnUnregisteredApiIsDropped)
{
    CRecordingHandler handler;
    ASSERT_TRUE(api.RegisterCallback(&handler));
    // Any address other than the registered API's handle; reports of all three event kinds sent
    // for it must reach no handler.
    int otherApi = 0;
    const EventMessageData record{1, 0, 0, 0, "text", "LucorAPI"};
    for (int event : {LUCOR_EVENT_CONNECT, LUCOR_EVENT_DISCONNECT, LUCOR_EVENT_LOG_MESSAGE})
        DispatchCallbackEvent(reinterpret_cast<lucor_ILucorAPI*>(&otherApi), nullptr, event, &record);
    EXPECT_TRUE(handler.connects.empty());
    EXPECT_TRUE(handler.disconnects.empty());
    EXPECT_TRUE(handler.messages.empty());
    // The registered API's reports still arrive.
    DispatchCallbackEvent(static_cast<lucor_ILucorAPI*>(api.Handle()), nullptr, LUCOR_EVENT_LOG_MESSAGE, &record);
    EXPECT_EQ(handler.messages.size(), 1u);
}

// The window's handler dies with the window, after the API has exited; the
// next API may be built at the same address.
TEST(BindingLifeCycle, ExitForgetsTheHandlerOfTheApi)
{
    CRecordingHandler handler;
    InitLucorAPI();
    // Kept so it can be used after exit: a report naming the exited API must not reach its old
    // handler.
    auto* exited = static_cast<lucor_ILucorAPI*>(GetLucorAPI().Handle());
    ASSERT_TRUE(GetLucorAPI().RegisterCallback(&handler));
    ExitLucorAPI();
    const EventMessageData record{1, 0, 0, 0, "late", "LucorAPI"};
    DispatchCallbackEvent(exited, nullptr, LUCOR_EVENT_LOG_MESSAGE, &record);
    EXPECT_TRUE(handler.messages.empty());

    CRecordingHandler next;
    // A registration on the next API succeeds, so exit cleared the old one even if the new API has
    // the same address.
    InitLucorAPI();
    EXPECT_TRUE(GetLucorAPI().RegisterCallback(&next));
    ExitLucorAPI();
}

TEST_F(BindingTest, TextsAreCopiedBeforeTheLibraryReusesItsSlot)
{
    CFakeController fake;
    // The second status name is read while the first is held in a std::string; the first must keep
    // its value after the library reuses its text slot.
    fake.State().statusInfos = {{"Temperature Sensor", "ok"}, {"Analog ID", "3"}};
    const ILuController controller = HandleOf(fake);
    const std::string first = controller.GetStatusInfoName(0);
    const std::string second = controller.GetStatusInfoName(1);
    EXPECT_EQ(first, "Temperature Sensor");
    EXPECT_EQ(second, "Analog ID");
    // An index out of range gives an empty string.
    EXPECT_EQ(controller.GetStatusInfoName(5), "");
}

TEST_F(BindingTest, ConnectionParametersAndSubHandles)
{
    CFakeController fake;
    fake.State().triggers.resize(2);
    const ILuController controller = HandleOf(fake);
    // Both an empty list and a three-item list pass through to the fake unchanged, in order.
    EXPECT_TRUE(controller.ChangeConnectionParams({}));
    EXPECT_TRUE(controller.ChangeConnectionParams({"10.231.0.9", "255.255.255.0", "PERSISTENT"}));
    ASSERT_EQ(fake.State().connectionChanges.size(), 2u);
    EXPECT_TRUE(fake.State().connectionChanges[0].empty());
    EXPECT_EQ(fake.State().connectionChanges[1][2], "PERSISTENT");

    EXPECT_EQ(controller.GetTiming().GetTriggerInputCount(), 2);
    // With two trigger inputs, index 2 is past the end and gives a null handle; the fake here has
    // no lightheads or signatures, so index 0 is null too.
    EXPECT_TRUE(controller.GetTiming().GetTriggerDelayTime(2).IsNull());
    EXPECT_TRUE(controller.GetLighthead(0).IsNull());
    EXPECT_TRUE(controller.GetSignature(0).IsNull());
}

TEST_F(BindingTest, BridgeDeliversWorkerReportsQueuedToTheGuiThread)
{
    // As the main window does before it connects the bridge.
    qRegisterMetaType<EventMessage>("lucor::EventMessage");
    // Queued signals copy their arguments, so both types must be registered before the worker
    // emits.
    qRegisterMetaType<ILuController>("lucor::ILuController");
    CCallbackEventHandler bridge(nullptr);
    std::vector<EventMessage> received;
    std::vector<ILuController> devices;
    std::vector<bool> onGuiThread;
    std::vector<ILuController> connects, disconnects;
    // The receiver is the bridge itself, so Qt's automatic connection queues signals emitted from
    // another thread and runs the lambda on the bridge's thread.
    QObject::connect(&bridge, &CCallbackEventHandler::LogEventMessage, &bridge,
                     [&](ILuController device, EventMessage message) {
                         devices.push_back(device);
                         received.push_back(message);
                         onGuiThread.push_back(QThread::currentThread() == bridge.thread());
                     });
    QObject::connect(&bridge, &CCallbackEventHandler::Connect, &bridge,
                     [&](ILuController device) { connects.push_back(device); });
    QObject::connect(&bridge, &CCallbackEventHandler::Disconnect, &bridge,
                     [&](ILuController device) { disconnects.push_back(device); });

    int device = 0;
    int other = 0;
    std::thread worker([&] {
        ICallbackEvent* handler = bridge.GetCallbackEvent();
        // Default-built, so its message text must arrive empty while priority and source are set.
        EventMessage message;
        message.priority = 3;
        message.source = "Controller";
        handler->LogEventMessage(ILuController(&device), message);
        message.message = "second";
        handler->LogEventMessage(ILuController(&device), message);
        handler->OnConnect(ILuController(&device));
        handler->OnDisconnect(ILuController(&other));
    });
    // Joined before the test thread handles any events, so all four reports are queued and none
    // has been delivered yet.
    worker.join();
    // Nothing arrives before the GUI thread runs its loop.
    EXPECT_TRUE(received.empty());
    // Delivery happens only while the test thread waits here, and the condition needs all four
    // reports.
    ASSERT_TRUE(WaitUntil([&] { return received.size() == 2 && connects.size() == 1 && disconnects.size() == 1; }));
    EXPECT_EQ(connects[0].Handle(), &device);
    EXPECT_EQ(disconnects[0].Handle(), &other);
    EXPECT_EQ(received[0].message, "");
    EXPECT_EQ(received[0].source, "Controller");
    EXPECT_EQ(received[0].priority, 3u);
    EXPECT_EQ(received[1].message, "second");
    EXPECT_EQ(devices[0].Handle(), &device);
    // Both log messages ran on the bridge's thread, not on the worker.
    EXPECT_TRUE(onGuiThread[0] && onGuiThread[1]);
}

} // namespace
} // namespace lucor::test
