// The terminal (F3) opened from the main window for controllers the real
// library found: a serial one lets go of its line while the terminal is
// open, a network one gives the terminal its directed broadcast; with
// nothing selected, its limited broadcast reaches the link its route leaves by.
#include "SimulatedWindow.h"

#include "tools/CUdpDlg.h"

#include <algorithm>
#include <functional>

namespace lucor::test {
namespace {

class SimulatedTerminal : public SimulatedWindowTest
{
protected:
    // Opens the terminal with F3 and runs during on it before closing it.
    void WithTerminal(const std::function<void(CUdpDlg&)>& during)
    {
        bool shown = false;
        OnNextModal([&](QWidget* modal) {
            if (auto* terminal = qobject_cast<CUdpDlg*>(modal)) {
                shown = true;
                during(*terminal);
            }
            modal->close();
        });
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_F3);
        EXPECT_TRUE(WaitUntil([&] { return shown; }));
    }
    // Every datagram the controllers got is the message as typed, from the
    // terminal's one socket.
    void ExpectOnlyFromOneSocket(const QByteArray& message) const
    {
        const QList<sim::ReceivedDatagram> datagrams = simulator.ReceivedDatagrams();
        ASSERT_FALSE(datagrams.isEmpty());
        for (const sim::ReceivedDatagram& datagram : datagrams) {
            EXPECT_EQ(datagram.bytes, message);
            EXPECT_EQ(datagram.senderPort, datagrams[0].senderPort);
        }
    }
};

TEST_F(SimulatedTerminal, SerialControllerIsDisconnectedMeanwhileAndConnectedAgainAfterwards)
{
    const int device = AddSerial(sim::DefaultSerialConfig(0));
    ASSERT_NO_FATAL_FAILURE(FindAndConnect(false, "Bench 1"));
    const QString port = simulator.Endpoint(device).comName;
    ASSERT_EQ(Selected().GetConnectionParam(0), port.toStdString());
    simulator.ClearReceived();

    bool connectedMeanwhile = true;
    QString received;
    WithTerminal([&](CUdpDlg& terminal) {
        connectedMeanwhile = Selected().IsConnected();
        EXPECT_EQ(terminal.m_address->text(), "255.255.255.255");
        terminal.m_portList->setCurrentText(port);
        terminal.m_message->setPlainText("Norvake#D");
        QTest::mouseClick(terminal.m_sendtoSerial, Qt::LeftButton);
        received = terminal.m_received->toPlainText();
    });
    EXPECT_FALSE(connectedMeanwhile);
    EXPECT_TRUE(received.startsWith("Recieved from " + port + ": &#1\n")) << received.toStdString();
    EXPECT_TRUE(received.contains("VV#Norvake")) << received.toStdString();
    EXPECT_EQ(simulator.ReceivedLines(device), QList<QByteArray>({"&Norvake#D\r", "-\r"}));

    // Connected again, and the controller's log tells both steps.
    EXPECT_TRUE(Selected().IsConnected());
    QTreeWidget* log = window->m_logList;
    const auto newestMessages = [log] {
        QStringList messages;
        for (int row = 0; row < std::min(3, log->topLevelItemCount()); ++row)
            messages << log->topLevelItem(row)->text(3);
        return messages;
    };
    const QStringList steps = {"Connected to device.", "Disconnected from device.", "Connected to device."};
    EXPECT_TRUE(WaitUntil([&] { return newestMessages() == steps; })) << qPrintable(newestMessages().join(", "));

    // The next read opens its exchange on the line afresh.
    simulator.ClearReceived();
    ASSERT_TRUE(ReadSelected());
    const QList<QByteArray> lines = simulator.ReceivedLines(device);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(), "+\r");
    EXPECT_TRUE(lines.contains("RA\r"));
    EXPECT_TRUE(window->m_lastOpTime->text().endsWith(" [ms]"));
    EXPECT_EQ(window->m_userNameLabel->text(), "Bench 1");
}

// However long the terminal stays open, the serial controller it let go of
// and took again shows connected afterwards, as the library has it.
TEST_F(SimulatedTerminal, SerialControllerShowsConnectedAfterALongSession)
{
    AddSerial(sim::DefaultSerialConfig(0));
    ASSERT_NO_FATAL_FAILURE(FindAndConnect(false, "Bench 1"));
    const QTreeWidgetItem* row = window->m_controllersTree->topLevelItem(0);

    bool disconnectedMeanwhile = false;
    WithTerminal([&](CUdpDlg&) {
        disconnectedMeanwhile = !Selected().IsConnected();
        // Time enough for the window's watch to have looked twice.
        QTest::qWait(2500);
    });
    ASSERT_TRUE(disconnectedMeanwhile);
    ASSERT_TRUE(Selected().IsConnected());

    const auto expectConnectedShown = [&] {
        EXPECT_EQ(row->toolTip(0).toStdString(), "Connected");
        EXPECT_TRUE(window->m_tabWidget->isTabEnabled(0));
        EXPECT_FALSE(window->m_connectButton->isEnabled());
        EXPECT_TRUE(window->m_disconnectButton->isEnabled());
        EXPECT_TRUE(window->m_readButton->isEnabled());
    };
    expectConnectedShown();
    // And so it stays while the watch goes on.
    QTest::qWait(1500);
    expectConnectedShown();
    EXPECT_TRUE(Selected().IsConnected());
}

TEST_F(SimulatedTerminal, NetworkControllerGivesTheDirectedBroadcastWhichItAnswers)
{
    AddNetwork(sim::DefaultNetworkConfig(0));
    ASSERT_NO_FATAL_FAILURE(FindAndConnect(true, "Line 1"));
    simulator.ClearReceived();

    QString address;
    QString received;
    bool connectedMeanwhile = false;
    WithTerminal([&](CUdpDlg& terminal) {
        connectedMeanwhile = Selected().IsConnected();
        address = terminal.m_address->text();
        terminal.m_message->setPlainText("Norvake#D");
        QTest::mouseClick(terminal.m_sendButton, Qt::LeftButton);
        WaitUntil([&] { return terminal.m_received->toPlainText().contains("VG#"); });
        received = terminal.m_received->toPlainText();
    });
    EXPECT_EQ(address, "10.231.0.255");
    // A network controller keeps its connection.
    EXPECT_TRUE(connectedMeanwhile);
    const QStringList lines = received.split('\n');
    ASSERT_GE(lines.size(), 2);
    // From the controller's own address and port.
    EXPECT_EQ(lines[0].toStdString(), "[Received from IP Address:10.231.0.2, UDP Port:30311]");
    EXPECT_TRUE(lines[1].startsWith("VV#Norvake#NWLUX#")) << lines[1].toStdString();
    EXPECT_TRUE(received.contains("VN#Line 1")) << received.toStdString();
    // As typed, once from the terminal's own socket (the namespace may hand
    // a broadcast to the controllers' port more than once).
    ExpectOnlyFromOneSocket("Norvake#D");
    EXPECT_TRUE(Selected().IsConnected());
}

TEST_F(SimulatedTerminal, WithNothingSelectedTheLimitedBroadcastReachesTheControllersOfItsRoutesLink)
{
    // One controller on each of the namespace's two networks, none listed.
    const int routesLink = AddNetwork(sim::DefaultNetworkConfig(0));
    AddNetwork(sim::DefaultNetworkConfig(1));
    StartSimulator();

    QString address;
    QString received;
    WithTerminal([&](CUdpDlg& terminal) {
        address = terminal.m_address->text();
        terminal.m_message->setPlainText("Norvake#D");
        QTest::mouseClick(terminal.m_sendButton, Qt::LeftButton);
        WaitUntil([&] { return terminal.m_received->toPlainText().contains("IP Address:10.231.0.2,"); });
        received = terminal.m_received->toPlainText();
    });
    EXPECT_EQ(address, "255.255.255.255");
    // Sent once, from the terminal's own socket, as a host with a default
    // route sends it: out through that route's link (va0's), where only
    // the controller on that link hears it and answers from its own address.
    EXPECT_TRUE(received.contains("[Received from IP Address:10.231.0.2, UDP Port:30311]")) << received.toStdString();
    EXPECT_FALSE(received.contains("IP Address:10.231.1.2,")) << received.toStdString();
    ExpectOnlyFromOneSocket("Norvake#D");
    for (const sim::ReceivedDatagram& datagram : simulator.ReceivedDatagrams())
        EXPECT_EQ(datagram.reached, QList<int>({routesLink}));
}

} // namespace
} // namespace lucor::test
