// Reports of the library reaching the log page through the callback bridge,
// and two controllers sharing the program's one pending transaction.
#include "SimulatedWindow.h"

#include <QComboBox>

namespace lucor::test {
namespace {

using LogAndQueue = SimulatedWindowTest;

// The shown log rows as "type | source | message".
QStringList LogRows(const CLucorClient& window)
{
    QStringList rows;
    for (int i = 0; i < window.m_logList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = window.m_logList->topLevelItem(i);
        rows << row->text(1) + " | " + row->text(2) + " | " + row->text(3);
    }
    return rows;
}

// Polls the shown log until the row appears, returning false if it never does within WaitUntil's
// limit.
bool WaitForLogRow(const CLucorClient& window, const QString& row)
{
    return WaitUntil([&] { return LogRows(window).contains(row); });
}

// Each controller has its own log. net0's device messages arrive as a WARNING and an ERROR from
// Controller, and net1 starts with only its own connect row. net0's log keeps its first connect
// row, so reconnecting brings the count to 2.
TEST_F(LogAndQueue, ConnectionAndDeviceMessagesReachTheirControllersLog)
{
    const int net0 = AddNetwork(sim::DefaultNetworkConfig(0));
    const int net1 = AddNetwork(sim::DefaultNetworkConfig(1));
    Start();
    FindAll(true, false);
    Connect(net0);
    ASSERT_FALSE(HasFatalFailure());
    const QString connected = "INFO | LucorAPI | Connected to device.";
    EXPECT_TRUE(WaitForLogRow(*window, connected)) << LogRows(*window).join('\n').toStdString();

    // The messages are queued on the simulator and delivered by the next read.
    simulator.QueueDeviceMessage(net0, {1, 1008, 2, 0});
    simulator.QueueDeviceMessage(net0, {2, 4, 0, 0});
    Read();
    EXPECT_TRUE(WaitForLogRow(*window, "WARNING | Controller | Current on channel 2 limited because it exceeds maximum "
                                       "current allowed in pulse mode."))
        << LogRows(*window).join('\n').toStdString();
    EXPECT_TRUE(WaitForLogRow(*window, "ERROR | Controller | Error: Temperature too high."));

    // The minimum priority hides, and brings back, without losing rows.
    window->m_logPriorityBox->setCurrentIndex(1);
    EXPECT_FALSE(LogRows(*window).contains(connected));
    EXPECT_EQ(LogRows(*window).size(), 2);
    window->m_logPriorityBox->setCurrentIndex(0);
    EXPECT_TRUE(LogRows(*window).contains(connected));

    // Another controller's reports go to its own log.
    Connect(net1);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(WaitForLogRow(*window, connected));
    EXPECT_EQ(LogRows(*window).size(), 1);
    Select(net0);
    EXPECT_EQ(LogRows(*window).count(connected), 1);

    QTest::mouseClick(window->m_disconnectButton, Qt::LeftButton);
    EXPECT_FALSE(ControllerOf(net0).IsConnected());
    EXPECT_TRUE(WaitForLogRow(*window, "INFO | LucorAPI | Disconnected from device."));
    // And connected again.
    Connect(net0);
    EXPECT_TRUE(WaitUntil([&] { return LogRows(*window).count(connected) == 2; }));
}

// Once the device drops the connection, Read and StartTransaction do nothing: no polling, no line
// sent, and the row reads Disconnected. Connecting again sends the full "+", "RA", "-" exchange.
TEST_F(LogAndQueue, LostConnectionShowsAndConnectsAgain)
{
    const int net = AddNetwork(sim::DefaultNetworkConfig(0));
    Start();
    FindAll(true, false);
    Connect(net);
    ASSERT_FALSE(HasFatalFailure());
    TakeLines(net);
    // The device ends the connection; the library notices at once.
    simulator.DropConnections(net);
    ASSERT_TRUE(WaitUntil([&] { return !ControllerOf(net).IsConnected(); }));
    QTest::mouseClick(window->m_readButton, Qt::LeftButton);
    EXPECT_FALSE(Polling());
    EXPECT_TRUE(TakeLines(net).empty());
    EXPECT_EQ(window->m_controllersTree->topLevelItem(0)->toolTip(0), "Disconnected");
    EXPECT_FALSE(window->m_readButton->isEnabled());
    // Nor does a transaction start from elsewhere.
    window->StartTransaction(ControllerOf(net), 1);
    EXPECT_FALSE(Polling());
    EXPECT_TRUE(TakeLines(net).empty());
    Connect(net);
    EXPECT_EQ(TakeLines(net), (std::vector<std::string>{"+\r", "RA\r", "-\r"}));
    EXPECT_EQ(window->m_controllersTree->topLevelItem(0)->toolTip(0), "Connected");
}

// Calling the connect slot on a controller that is already connected, whose Connect button is
// disabled, starts no transaction and sends no line.
TEST_F(LogAndQueue, ConnectOfAConnectedControllerOnlyRefreshes)
{
    const int net = StartConnected(WithoutLighthead(sim::DefaultNetworkConfig(0)));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(window->m_connectButton->isEnabled());
    window->OnConnectController();
    EXPECT_FALSE(Polling());
    EXPECT_TRUE(TakeLines(net).empty());
    EXPECT_TRUE(ControllerOf(net).IsConnected());
    EXPECT_TRUE(window->m_readButton->isEnabled());
}

// Moving the simulated controller to another address after the search makes Connect fail. The log
// gets an ERROR row from LucorAPI, the row stays Disconnected, and Connect is offered but Read is
// not.
TEST_F(LogAndQueue, FailedConnectIsLoggedAndLeavesTheRowDisconnected)
{
    const int net = AddNetwork(sim::DefaultNetworkConfig(0));
    Start();
    FindAll(true, false);
    Select(net);
    ASSERT_FALSE(HasFatalFailure());
    const ILuController controller = window->SelectedController();
    // Gone from the address it answered the search from.
    sim::ControllerConfig moved = simulator.Config(net);
    moved.address = "10.231.0.3";
    simulator.SetConfig(net, moved);
    QTest::mouseClick(window->m_connectButton, Qt::LeftButton);
    EXPECT_FALSE(Polling());
    EXPECT_FALSE(controller.IsConnected());
    EXPECT_TRUE(WaitForLogRow(*window, "ERROR | LucorAPI | Could not connect to device."))
        << LogRows(*window).join('\n').toStdString();
    EXPECT_EQ(window->m_controllersTree->topLevelItem(0)->toolTip(0), "Disconnected");
    EXPECT_TRUE(window->m_connectButton->isEnabled());
    EXPECT_FALSE(window->m_readButton->isEnabled());
    EXPECT_TRUE(window->m_lastOpTime->text().endsWith(" [ms]"));
}

// Only one transaction may be pending across controllers. While the slow controller's reply is
// delayed, the other controller's buttons are disabled.
TEST_F(LogAndQueue, SecondControllerWaitsForTheFirstOnesTransaction)
{
    const int slow = AddNetwork(WithoutLighthead(sim::DefaultNetworkConfig(0)));
    const int other = AddNetwork(WithoutLighthead(sim::DefaultNetworkConfig(1)));
    Start();
    FindAll(true, false);
    Connect(slow);
    Connect(other);
    ASSERT_FALSE(HasFatalFailure());
    TakeLines(slow);
    TakeLines(other);
    sim::ControllerFaults late;
    // Delays each reply of the slow controller by 1000 ms, which keeps its read pending.
    late.replyDelayMs = 1000;
    simulator.SetFaults(slow, late);

    // Its read is pending while its answer is on the way.
    Select(slow);
    QTest::mouseClick(window->m_readButton, Qt::LeftButton);
    ASSERT_TRUE(Polling());
    Select(other);
    const ILuController second = ControllerOf(other);
    for (QWidget* button :
         {static_cast<QWidget*>(window->m_findButton), static_cast<QWidget*>(window->m_readButton),
          static_cast<QWidget*>(window->m_sendButton), static_cast<QWidget*>(window->m_disconnectButton)})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    // Nor may the broadcast (its page is off) or a firmware update begin.
    EXPECT_FALSE(window->m_broadcastButton->isEnabled());
    EXPECT_FALSE(window->m_firmwareUpdateButton->isEnabled());
    const int datagrams = simulator.ReceivedDatagrams().size();
    // These direct slot calls get past the disabled buttons; each must still send no line or
    // datagram and start no transaction while the first one is pending.
    window->OnReadController();
    window->StartTransaction(second, 4);
    window->OnDisconnectController();
    window->OnFindAllControllers();
    EXPECT_TRUE(TakeLines(other).empty());
    EXPECT_EQ(simulator.ReceivedDatagrams().size(), datagrams);
    EXPECT_EQ(second.GetTransaction(), 0);
    EXPECT_TRUE(second.IsConnected());
    EXPECT_TRUE(Polling());

    // The first one's transaction is completed, then the second may go.
    ASSERT_TRUE(WaitForIdle(8000));
    EXPECT_EQ(ControllerOf(slow).GetTransaction(), 0);
    EXPECT_TRUE(window->m_readButton->isEnabled());
    EXPECT_TRUE(window->m_broadcastButton->isEnabled());
    EXPECT_TRUE(window->m_firmwareUpdateButton->isEnabled());
    Read();
    EXPECT_EQ(TakeLines(other), (std::vector<std::string>{"+\r", "RA\r", "-\r"}));
}

} // namespace
} // namespace lucor::test
