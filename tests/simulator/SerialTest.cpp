// Serial controllers over their pseudo-terminals, reached through the links
// that stand for serial device nodes.
#include "SimClients.h"

#include "simulator/CSimulator.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lucor::sim;
using namespace lucor::sim::test;

namespace {

// Each test gets a started simulator with serial controller 0 and a client port opened through its
// link. Members are destroyed in reverse order, so the port closes before the simulator and the
// simulator goes before the link folder.
class SerialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(links.isValid());
        simulator.SetSerialLinkDir(links.path());
        // On failure the simulator's own error text is printed.
        ASSERT_EQ(simulator.AddSerialController(DefaultSerialConfig(0)), 0) << qPrintable(simulator.LastError());
        ASSERT_TRUE(simulator.Start());
        port = CStreamClient::OpenTerminal(simulator.Endpoint(0).linkPath);
        ASSERT_TRUE(port);
    }

    QByteArray Mac() const { return simulator.Config(0).mac.toLatin1(); }

    QTemporaryDir links;
    CSimulator simulator;
    std::unique_ptr<CStreamClient> port;
};

} // namespace

TEST_F(SerialTest, ProbeIdentificationAndTheClosingDash)
{
    EXPECT_EQ(port->Exchange("*\r", "*#1"), QList<QByteArray>({"*#1"}));
    const QList<QByteArray> identification = port->Exchange("RV\r", "V!");
    // Eight lines come back, the last ending in "V!", since Exchange reads up to that line.
    ASSERT_EQ(identification.size(), 8);
    EXPECT_EQ(identification[0], "VV#Norvake#NWLUX#2.0#1.3");
    EXPECT_EQ(identification[1], "VI#" + Mac() + "#F#C0A8640A#FFFFFF00");
    EXPECT_EQ(identification[6], "VG#01");
    port->Send("-");
    EXPECT_EQ(port->ReadUntil("-", 1000), "-");
    // Waiting until the simulator has taken the dash makes the ReceivedLines check below
    // independent of timing; the dash is recorded without "\r".
    EXPECT_TRUE(simulator.WaitForLine(0, "-", 1000));
    EXPECT_EQ(simulator.ReceivedLines(0), QList<QByteArray>({"*\r", "RV\r", "-"}));
}

TEST_F(SerialTest, TransactionsOverTheTerminal)
{
    EXPECT_EQ(port->Exchange("+\r", "+"), QList<QByteArray>({"+"}));
    // Four commands go out in one write, yet only one "S!" line is expected back.
    EXPECT_EQ(port->Exchange("PT#0#10#20#300\rPN#0#1\rPC#0#123\rSP\r", "S!"), QList<QByteArray>({"S!"}));
    const QList<QByteArray> all = port->Exchange("RA\r", "A!");
    EXPECT_TRUE(all.contains("PT#0#10#20#300"));
    EXPECT_TRUE(all.contains("PC#0#123"));
    EXPECT_EQ(all.last(), "A!");
    port->Send("-\r");
    EXPECT_EQ(port->ReadUntil("-", 1000), "-");
    EXPECT_TRUE(simulator.WaitForLine(0, "-\r", 1000));
    // The PC#0#123 command written above must reach the controller's state as 123 mA on output 0.
    EXPECT_EQ(simulator.State(0).currentOutputs[0].currentMa, 123);

    // The pair outlives the program that had the terminal open.
    port.reset();
    // The terminal path is opened directly, without the link, to show the pair is still served.
    port = CStreamClient::OpenTerminal(simulator.Endpoint(0).terminalPath);
    ASSERT_TRUE(port);
    EXPECT_EQ(port->Exchange("*\r", "*#1"), QList<QByteArray>({"*#1"}));
}

TEST_F(SerialTest, DatagramCommandsBehindTheMarker)
{
    const QList<QByteArray> answer = port->Exchange("&Norvake#D\r", "VG#01");
    // The answer is the marker line "&#1", the echoed command, then seven lines ending at "VG#01",
    // the first matching the RV identification.
    ASSERT_EQ(answer.size(), 2 + 7);
    EXPECT_EQ(answer[0], "&#1");
    EXPECT_EQ(answer[1], "Norvake#D");
    EXPECT_EQ(answer[2], "VV#Norvake#NWLUX#2.0#1.3");
    EXPECT_EQ(port->Exchange("&Norvake#E#" + Mac() + "\r", "Norvake!"),
              QList<QByteArray>({"&#1", "Norvake#E#" + Mac(), "Norvake!"}));
    // One erase command must raise the erase count to exactly 1.
    EXPECT_EQ(simulator.State(0).eepromEraseCount, 1);
}

TEST_F(SerialTest, LinkNamesMapToPortNames)
{
    EXPECT_EQ(simulator.Endpoint(0).comName, "COM33");
    EXPECT_EQ(QFileInfo(simulator.Endpoint(0).linkPath).fileName(), "ttyUSB0");
    EXPECT_EQ(QFileInfo(simulator.Endpoint(0).linkPath).symLinkTarget(), simulator.Endpoint(0).terminalPath);

    struct Case
    {
        QString node;
        QString com; // empty: refused
    };
    // Worked from these cases: an empty node gives controller 1's default COM34, ttySn gives COM
    // n+1, ttyACMn gives COM n+65, and ttyUSB0 gave COM33 above; ttyUSB32, a leading zero as in
    // ttyS01, and other names are refused.
    const Case cases[] = {{"", "COM34"},         {"ttyS0", "COM1"}, {"ttyS31", "COM32"}, {"ttyACM0", "COM65"},
                          {"ttyACM31", "COM96"}, {"ttyUSB32", ""},  {"ttyS01", ""},      {"console", ""}};
    for (const Case& c : cases) {
        ControllerConfig config = DefaultSerialConfig(1);
        config.serialNodeName = c.node;
        const int index = simulator.AddSerialController(config);
        SCOPED_TRACE(qPrintable(c.node));
        // An empty expected COM name means the add must fail with -1.
        if (c.com.isEmpty()) {
            EXPECT_EQ(index, -1);
            continue;
        }
        ASSERT_GE(index, 0);
        EXPECT_EQ(simulator.Endpoint(index).comName, c.com);
    }
    const QString link = simulator.Endpoint(0).linkPath;
    simulator.Stop();
    // Stopping the simulator must remove its links.
    EXPECT_FALSE(QFileInfo(link).isSymLink()) << "links go with the simulator";
}

TEST_F(SerialTest, DroppedSerialControllerFallsSilent)
{
    ControllerFaults faults;
    // After two lines the controller drops: the first exchange is answered, but the two lines sent
    // next are received without any answer.
    faults.dropAfterLines = 2;
    simulator.SetFaults(0, faults);
    EXPECT_EQ(port->Exchange("*\r", "*#1"), QList<QByteArray>({"*#1"}));
    port->Send("*\r*\r");
    // Waiting for three received lines makes sure the silence read below is not merely early.
    EXPECT_TRUE(simulator.WaitUntil([&] { return simulator.ReceivedLines(0).size() == 3; }, 1000));
    EXPECT_EQ(port->ReadFor(200), QByteArray());
}

TEST_F(SerialTest, HangUpEndsTheLineAndANewOneTakesItsPlace)
{
    const ControllerEndpoint before = simulator.Endpoint(0);
    // After a hang-up the old client sees the end of the stream, while the endpoint keeps its link
    // and COM name and gets a new terminal.
    simulator.HangUp(0);
    EXPECT_TRUE(port->WaitForClose(1000)) << "the old line hung up";
    const ControllerEndpoint after = simulator.Endpoint(0);
    EXPECT_EQ(after.linkPath, before.linkPath);
    EXPECT_EQ(after.comName, before.comName);
    EXPECT_NE(after.terminalPath, before.terminalPath);
    auto again = CStreamClient::OpenTerminal(after.linkPath);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Exchange("*\r", "*#1"), QList<QByteArray>({"*#1"}));
}

TEST(SerialOnly, NetworkControllersNeedThePrivateNamespace)
{
    // This test is valid only outside the namespace, so a set variable fails it at once.
    ASSERT_EQ(qgetenv("LUCOR_IN_PRIVATE_NETNS"), QByteArray()) << "runs outside the namespace";
    CSimulator simulator;
    EXPECT_EQ(simulator.AddNetworkController(DefaultNetworkConfig(0)), -1);
    EXPECT_TRUE(simulator.LastError().contains("netns-run"));
}
