// The UDP and serial test terminal against the controller simulator, and
// opening it from the main window. The terminal sends datagrams, so this
// program runs only inside a private network namespace.
#include "FitChecks.h"
#include "PagesFixture.h"
#include "PrivateSerialFolder.h"

#include "simulator/CSimulator.h"
#include "tools/CUdpDlg.h"

#include <QHostAddress>
#include <QScreen>
#include <QSet>
#include <QUdpSocket>

#include <ostream>
#include <string>

namespace lucor::test {
namespace {

using sim::CSimulator;

// Each test gets a fresh simulator with one network and one serial controller, and opens its own
// terminal through Open. Members are destroyed in reverse order, so the terminal goes first, then
// the simulator, then the serial folder.
class Terminal : public ::testing::Test
{
protected:
    // The folder is checked before the simulator's link directory is pointed at it, so the serial
    // controller's line appears only where the terminal looks. A failed Start ends the test with
    // the simulator's last error.
    void SetUp() override
    {
        ASSERT_TRUE(links.IsValid());
        simulator.SetSerialLinkDir(links.Path());
        // The indices returned here are how later calls (Endpoint, SetFaults, ReceivedLines)
        // address each controller.
        network = simulator.AddNetworkController(sim::DefaultNetworkConfig(0));
        serial = simulator.AddSerialController(sim::DefaultSerialConfig(0));
        ASSERT_TRUE(simulator.Start()) << qPrintable(simulator.LastError());
    }

    // The terminal is built only here, so faults and the serial folder variable set earlier in a
    // test are already in place when its port list is filled.
    void Open(const QString& address)
    {
        terminal = std::make_unique<CUdpDlg>(nullptr, address);
        terminal->show();
    }
    void Send(const QString& message)
    {
        // Replaces the whole message, then sends through a real click on the button, as a user
        // would.
        terminal->m_message->setPlainText(message);
        QTest::mouseClick(terminal->m_sendButton, Qt::LeftButton);
    }
    void SendToSerial(const QString& message)
    {
        terminal->m_message->setPlainText(message);
        // Selects the simulator's line by its COM name; tests read Received() right after this
        // call without waiting, so the serial exchange has ended when the click returns.
        terminal->m_portList->setCurrentText(simulator.Endpoint(serial).comName);
        QTest::mouseClick(terminal->m_sendtoSerial, Qt::LeftButton);
    }
    QString Received() const { return terminal->m_received->toPlainText(); }
    bool WaitForReceived(const QString& part) const
    {
        // A substring match, so the sender line and other datagrams around the part do not matter;
        // uses WaitUntil's default timeout.
        return WaitUntil([&] { return Received().contains(part); });
    }
    bool SimulatorGot(const QByteArray& datagram) const
    {
        // Scans every datagram the simulator has logged, not only the latest, for an exact byte
        // match, polling for up to 3000 ms.
        return simulator.WaitUntil(
            [&] {
                for (const sim::ReceivedDatagram& received : simulator.ReceivedDatagrams())
                    if (received.bytes == datagram)
                        return true;
                return false;
            },
            3000);
    }

    // The terminal lists only the simulator's serial line.
    CPrivateSerialFolder links;
    CSimulator simulator;
    int network = -1;
    // -1 until SetUp adds the controllers.
    int serial = -1;
    std::unique_ptr<CUdpDlg> terminal;
};

TEST_F(Terminal, FormAndStartState)
{
    Open("10.231.0.255");
    EXPECT_EQ(terminal->windowTitle(), "UDP Sending Dialog");
    EXPECT_EQ(terminal->objectName(), "ui_CUdpDlg");
    EXPECT_EQ(terminal->size(), QSize(675, 561));
    EXPECT_EQ(terminal->font().family(), "Arial");
    EXPECT_EQ(terminal->m_address->text(), "10.231.0.255");
    EXPECT_EQ(terminal->m_address->inputMask(), "000.000.000.000;_");
    // 30311 is the default and also the controller's port that the network tests expect answers
    // from.
    EXPECT_EQ(terminal->m_port->text(), "30311");
    // Each 0 in the mask is an optional digit, so the field holds at most five digits and drops
    // signs and letters; TerminalPort's cases rely on this.
    EXPECT_EQ(terminal->m_port->inputMask(), "00000;_");
    // One entry only, because the private folder holds just the simulator's line.
    ASSERT_EQ(terminal->m_portList->count(), 1);
    EXPECT_EQ(terminal->m_portList->itemText(0), simulator.Endpoint(serial).comName);
    EXPECT_EQ(terminal->m_sendButton->text(), "Send UDP Message");
    EXPECT_EQ(terminal->m_sendtoSerial->text(), "Send to COM port");
    EXPECT_EQ(terminal->m_clearRecievedWindow->text(), "Clear window");
    EXPECT_EQ(terminal->m_clearRecievedWindow->maximumWidth(), 100);
    EXPECT_EQ(terminal->m_message->maximumHeight(), 50);
    EXPECT_TRUE(terminal->m_received->isReadOnly());
    EXPECT_TRUE(Received().isEmpty());
}

TEST_F(Terminal, EveryTextShowsWholeAtTheOpeningSize)
{
    CProgramStyleScope style;
    Open("10.231.0.255");
    // Runs pending events, such as layout, before the texts are measured.
    QCoreApplication::processEvents();
    ExpectEveryTextWhole(*terminal);
    // Destroyed here, while the style scope declared above is still alive.
    terminal.reset();
}

TEST_F(Terminal, DatagramToTheControllersAndTheirAnswer)
{
    Open("10.231.0.255");
    Send("Norvake#D");
    // As typed: no terminator, no line end.
    ASSERT_TRUE(SimulatorGot("Norvake#D"));
    ASSERT_TRUE(WaitForReceived("VV#Norvake"));
    const QStringList lines = Received().split('\n');
    // From the controller's own address and port.
    EXPECT_EQ(lines[0].toStdString(), "[Received from IP Address:10.231.0.2, UDP Port:30311]");
    EXPECT_TRUE(lines[1].startsWith("VV#Norvake")) << lines[1].toStdString();

    // The clear button empties the view completely, sender lines included.
    QTest::mouseClick(terminal->m_clearRecievedWindow, Qt::LeftButton);
    EXPECT_TRUE(Received().isEmpty());
}

TEST_F(Terminal, LimitedBroadcastLeavesOnceFromTheSocketItself)
{
    // The namespace routes the limited broadcast as a host's default route
    // would.
    Open("255.255.255.255");
    Send("Norvake#D");
    ASSERT_TRUE(SimulatorGot("Norvake#D"));
    EXPECT_TRUE(WaitForReceived("VV#Norvake"));
    // Not one copy per local address, each from a port of its own: whatever
    // arrived came from the one socket.
    QSet<quint16> senderPorts;
    // Every logged datagram counts, including any that arrived after the answer.
    for (const sim::ReceivedDatagram& received : simulator.ReceivedDatagrams())
        senderPorts.insert(received.senderPort);
    EXPECT_EQ(senderPorts.size(), 1);
}

// What the port field shows once typed, and where the datagram goes; no
// port is a send that is refused with a line on the terminal's output.
struct PortCase
{
    const char* name;
    const char* typed;
    const char* shown;
    // 0 means the send must be refused; 30311 is the controller's port; 1 and 65535 are reached
    // through the two sockets the test binds.
    quint16 port;
};

void PrintTo(const PortCase& port, std::ostream* out)
{
    *out << port.name;
}

class TerminalPort : public Terminal, public ::testing::WithParamInterface<PortCase>
{
};

TEST_P(TerminalPort, SendsOnlyToThePortTheFieldShows)
{
    const PortCase& port = GetParam();
    const QByteArray message("Norvake#D");
    // The first and the last port listen beside the controller's, where a
    // number past the last would wrap to.
    QUdpSocket first;
    QUdpSocket last;
    ASSERT_TRUE(first.bind(QHostAddress("10.231.0.2"), 1));
    ASSERT_TRUE(last.bind(QHostAddress("10.231.0.2"), 65535));
    // Reads at most one datagram and consumes it, so a later call only sees a further copy.
    const auto got = [&](QUdpSocket& socket) {
        return socket.hasPendingDatagrams() && socket.receiveDatagram().data() == message;
    };
    Open("10.231.0.2");
    // Open fills in 30311; clearing first leaves only what the case types.
    terminal->m_port->clear();
    QTest::keyClicks(terminal->m_port, port.typed);
    EXPECT_EQ(terminal->m_port->text().toStdString(), port.shown);
    Send(message);

    const QString refused = "Not sent: the port must be a number from 1 to 65535.";
    // For port 0 nothing is awaited here; the wait below gives any wrongly sent datagram time to
    // arrive before the negative checks.
    if (port.port == 30311) {
        EXPECT_TRUE(SimulatorGot(message));
    } else if (port.port != 0) {
        QUdpSocket& target = port.port == 1 ? first : last;
        EXPECT_TRUE(WaitUntil([&] { return got(target); }));
    }
    QTest::qWait(300);
    if (port.port != 30311) {
        EXPECT_TRUE(simulator.ReceivedDatagrams().isEmpty()) << "sent to the controller's port";
    }
    // For port 1 the expected datagram was already consumed above, so a second one here means a
    // duplicate send.
    EXPECT_FALSE(got(first)) << "sent to port 1 as well";
    EXPECT_FALSE(got(last)) << "sent to port 65535 as well";
    if (port.port == 0) {
        // The whole output is the refusal line: no sender line and no other text.
        EXPECT_EQ(Received().toStdString(), refused.toStdString());
    } else {
        EXPECT_FALSE(Received().contains(refused));
    }
}

// For example, "Negative" types -1, the mask drops the sign, the field shows 1 and the datagram
// goes to port 1; "OnePastTheLast" shows 65536 and is refused rather than wrapped to port 0.
INSTANTIATE_TEST_SUITE_P(Ports, TerminalPort,
                         ::testing::Values(PortCase{"Zero", "0", "0", 0}, PortCase{"First", "1", "1", 1},
                                           PortCase{"Last", "65535", "65535", 65535},
                                           PortCase{"OnePastTheLast", "65536", "65536", 0},
                                           PortCase{"WrappingToTheControllers", "95847", "95847", 0}, // 30311 + 65536
                                           PortCase{"Empty", "", "", 0},
                                           // The field takes digits only: no sign, no letters.
                                           PortCase{"Negative", "-1", "1", 1},
                                           PortCase{"NegativeOfTheControllers", "-30311", "30311", 30311},
                                           PortCase{"Text", "abc", "", 0}),
                         [](const ::testing::TestParamInfo<PortCase>& info) { return std::string(info.param.name); });

TEST_F(Terminal, UnusableAddressSendsNothing)
{
    // It does not go to 0.0.0.0, which would reach this machine.
    Open("");
    // With the mask, an empty address reads as its three dots.
    EXPECT_EQ(terminal->m_address->text(), "...");
    Send("Norvake#D");
    QTest::qWait(300);
    EXPECT_TRUE(simulator.ReceivedDatagrams().isEmpty());
    EXPECT_TRUE(Received().isEmpty());
}

TEST_F(Terminal, ReceivedDatagramsArePlainTextUpToTheirFirstZeroByte)
{
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress(QHostAddress::LocalHost), 0));
    Open("127.0.0.1");
    terminal->m_port->setText(QString::number(peer.localPort()));
    // Latin-1 byte for byte; what Latin-1 lacks goes as '?'.
    Send(QString::fromUtf8("a\nb \xC3\xA9\xE2\x82\xAC"));
    ASSERT_TRUE(peer.waitForReadyRead(3000));
    // The buffer is sized to the pending datagram. from and fromPort keep the terminal's address
    // and port, so the replies below go back to it.
    QByteArray sent(static_cast<int>(peer.pendingDatagramSize()), '\0');
    QHostAddress from;
    quint16 fromPort = 0;
    peer.readDatagram(sent.data(), sent.size(), &from, &fromPort);
    // The newline goes out as is; é becomes 0xE9 and the euro sign becomes '?'.
    EXPECT_EQ(sent, QByteArray("a\nb \xE9?"));

    // Several at once: each with its own sender line, an empty one too.
    for (const QByteArray& datagram :
         {QByteArray("AB\0CD", 5), QByteArray("<b>bold</b> &amp;"), QByteArray(), QByteArray("\xE9t\xE9")})
        peer.writeDatagram(datagram, from, fromPort);
    // Waiting for the last datagram is enough, because datagrams from one socket over loopback
    // arrive in the order sent.
    ASSERT_TRUE(WaitForReceived(QString::fromLatin1("\xE9t\xE9")));
    const QString sender = QStringLiteral("[Received from IP Address:127.0.0.1, UDP Port:%1]").arg(peer.localPort());
    // "AB\0CD" stops at the zero byte, the markup shows literally, the empty datagram gives an
    // empty line, and 0xE9 shows as é.
    EXPECT_EQ(Received().toStdString(), QStringList({sender, "AB", sender, "<b>bold</b> &amp;", sender, "", sender,
                                                     QString::fromLatin1("\xE9t\xE9")})
                                            .join('\n')
                                            .toStdString());
}

TEST_F(Terminal, SerialCommandAndAnswer)
{
    Open("255.255.255.255");
    SendToSerial("Norvake#D");
    const QString port = simulator.Endpoint(serial).comName;
    EXPECT_TRUE(Received().startsWith("Recieved from " + port + ": &#1\n")) << Received().toStdString();
    EXPECT_TRUE(Received().contains("VV#Norvake")) << Received().toStdString();
    const QList<QByteArray> lines = simulator.ReceivedLines(serial);
    ASSERT_GE(lines.size(), 2);
    // The terminal prefixes the command with '&' and ends it with a carriage return; the closing
    // "-\r" follows the answer.
    EXPECT_EQ(lines[0], "&Norvake#D\r");
    EXPECT_EQ(lines[1], "-\r");

    // The port was closed again: a second send opens it afresh.
    SendToSerial("Norvake#D");
    // Two sender lines prove that the second send reached the line again.
    EXPECT_EQ(Received().count("Recieved from "), 2);
}

TEST_F(Terminal, SilentSerialLineGivesSendFailed)
{
    // A silent controller never answers, so every try runs out.
    sim::ControllerFaults faults;
    faults.silent = true;
    simulator.SetFaults(serial, faults);
    Open("255.255.255.255");
    SendToSerial("RV");
    EXPECT_EQ(Received(), "Send failed.");
    // Three tries, and no closing line.
    EXPECT_EQ(simulator.ReceivedLines(serial), QList<QByteArray>({"&RV\r", "&RV\r", "&RV\r"}));
}

TEST_F(Terminal, LateSerialAnswerShowsWhatWasThereBeforeTheWait)
{
    sim::ControllerFaults faults;
    faults.replyDelayMs = 400;
    simulator.SetFaults(serial, faults);
    Open("255.255.255.255");
    SendToSerial("RV");
    // Answered within the second's wait, but after the byte count was
    // taken; the rest goes with the closing line.
    EXPECT_EQ(Received(), "Recieved from " + simulator.Endpoint(serial).comName + ": ");
    // The answer came within the wait, so there is no retry: one command and the closing line.
    EXPECT_EQ(simulator.ReceivedLines(serial), QList<QByteArray>({"&RV\r", "-\r"}));
}

TEST_F(Terminal, WithoutSerialPortsTheSerialSendDoesNothing)
{
    QTemporaryDir empty;
    // Pointing the variable at an empty temporary folder before Open leaves the port list empty.
    qputenv("LUCOR_SERIAL_DIR", empty.path().toLocal8Bit());
    Open("255.255.255.255");
    EXPECT_EQ(terminal->m_portList->count(), 0);
    QTest::mouseClick(terminal->m_sendtoSerial, Qt::LeftButton);
    EXPECT_TRUE(Received().isEmpty());
    EXPECT_TRUE(simulator.ReceivedLines(serial).isEmpty());
}

// Opening the terminal from the main window.
class TerminalFromWindow : public PagesTest
{
protected:
    // The private folder must exist before the base fixture's setup runs.
    void SetUp() override
    {
        ASSERT_TRUE(links.IsValid());
        PagesTest::SetUp();
    }

    // Runs the terminal as F3 opens it; during runs while it is open.
    QString OpenTerminal(const std::function<void()>& during = nullptr)
    {
        QString address;
        bool shown = false;
        // Runs once the next modal dialog opens. Closing it lets OnUdpDlg return; otherwise the
        // call would not come back.
        OnNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<CUdpDlg*>(modal);
            shown = dialog != nullptr;
            if (dialog)
                address = dialog->m_address->text();
            if (during)
                during();
            modal->close();
        });
        // Returns an empty address, with shown false failing the test, when the modal was not the
        // terminal.
        window->OnUdpDlg();
        EXPECT_TRUE(shown);
        return address;
    }

    CPrivateSerialFolder links;
};

TEST_F(TerminalFromWindow, F3WithNothingSelectedSendsToEveryone)
{
    window->activateWindow();
    // The window must be active for the F3 key to reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    bool shown = false;
    QString address;
    OnNextModal([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<CUdpDlg*>(modal)) {
            shown = true;
            address = dialog->m_address->text();
        }
        modal->close();
    });
    QTest::keyClick(window.get(), Qt::Key_F3);
    // Waited on because the dialog may open only after the key has been handled.
    EXPECT_TRUE(WaitUntil([&] { return shown; }));
    EXPECT_EQ(address, "255.255.255.255");
}

TEST_F(TerminalFromWindow, OpensWhollyOnTheScreenFromAWindowPartlyOffIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Half the width across and a third of the height down, so the right part of the window can
    // reach past the screen.
    const QPoint corner(area.left() + area.width() / 2, area.top() + area.height() / 3);
    window->move(corner);
    ASSERT_TRUE(WaitUntil([&] { return window->frameGeometry().topLeft() == corner; }));
    QRect placed;
    OpenTerminal([&] { placed = QApplication::activeModalWidget()->frameGeometry(); });
    // The frame was taken while the dialog was open, from the active modal widget.
    EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                       << placed.height();
}

TEST_F(TerminalFromWindow, NetworkControllerGivesItsDirectedBroadcast)
{
    CPageController& controller = ShowOne([](FakeControllerState& base, PageState&) {
        base.connectionParams = {"192.168.1.20", "255.255.255.0", "PERSISTENT"};
    });
    EXPECT_EQ(OpenTerminal(), "192.168.1.255");
    controller.Base().connectionParams = {"10.0.5.7", "255.0.0.0", "DHCP"};
    // The second open reads the changed parameters of the same controller.
    EXPECT_EQ(OpenTerminal(), "10.255.255.255");
    // A network controller keeps its connection.
    EXPECT_EQ(controller.Page().disconnects, 0);
}

TEST_F(TerminalFromWindow, ConnectedSerialControllerLetsGoOfItsLineMeanwhile)
{
    CPageController& controller = ShowOne([](FakeControllerState& base, PageState&) {
        base.connectionType = 1;
        base.connectionParams = {"COM33"};
    });
    bool connectedWhileOpen = true;
    // Read inside the dialog, so it shows the state while the terminal is open.
    EXPECT_EQ(OpenTerminal([&] { connectedWhileOpen = controller.Base().connected; }), "255.255.255.255");
    EXPECT_FALSE(connectedWhileOpen);
    EXPECT_EQ(controller.Page().disconnects, 1);
    // Exactly one disconnect before the dialog and one connect after it.
    EXPECT_EQ(controller.Page().connects, 1);
    EXPECT_TRUE(controller.Base().connected);
    // No read follows the reconnection.
    EXPECT_TRUE(controller.Base().begun.empty());
}

TEST_F(TerminalFromWindow, SerialControllerNotConnectedOrBusyIsLeftAlone)
{
    CPageController& controller = ShowOne([](FakeControllerState& base, PageState&) {
        base.connectionType = 1;
        base.connectionParams = {"COM33"};
        // Transactions never complete, so the read below stays pending.
        base.completeTransactions = false;
    });
    // In the middle of a transaction it keeps its line.
    window->OnReadController();
    // While a transaction is pending, opening the terminal must not take the line.
    ASSERT_TRUE(window->IsTransactionPending());
    OpenTerminal();
    EXPECT_EQ(controller.Page().disconnects, 0);
    EXPECT_TRUE(controller.Base().connected);

    // A controller that is not connected is neither disconnected nor connected.
    controller.Base().connected = false;
    OpenTerminal();
    EXPECT_EQ(controller.Page().disconnects, 0);
    EXPECT_EQ(controller.Page().connects, 0);
}

} // namespace
} // namespace lucor::test
