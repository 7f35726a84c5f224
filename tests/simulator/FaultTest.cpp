// The fault switches, one of each kind, seen by a scripted client.
#include "SimClients.h"
#include "TimeBounds.h"

#include "simulator/CSimulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

using namespace lucor::sim;
using namespace lucor::sim::test;
using lucor::test::ScaledMs;

namespace {

// Fixture with one started controller at index 0; each test installs its faults with SetFaults
// before it connects.
class FaultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // AddNetworkController returns the new controller's index; on failure LastError explains
        // why.
        ASSERT_EQ(simulator.AddNetworkController(DefaultNetworkConfig(0)), 0) << qPrintable(simulator.LastError());
        ASSERT_TRUE(simulator.Start());
    }

    std::unique_ptr<CStreamClient> Connect()
    {
        auto tcp = CStreamClient::ConnectTcp("10.231.0.2", 30313);
        EXPECT_TRUE(tcp);
        return tcp;
    }

    QList<ReceivedDatagram> Discover()
    {
        // A client bound to the first link's local address, so the limited broadcast leaves
        // through the link the controller sits on.
        CDatagramClient client("10.231.0.1");
        client.Send("255.255.255.255", CSimulator::kUdpPort, "Norvake#D");
        // Every answer arriving within 300 ms is collected.
        return client.Collect(300);
    }

    CSimulator simulator;
};

} // namespace

TEST_F(FaultTest, SilentDeviceRecordsButNeverAnswers)
{
    ControllerFaults faults;
    faults.silent = true;
    simulator.SetFaults(0, faults);
    EXPECT_TRUE(Discover().isEmpty());
    auto tcp = Connect();
    tcp->Send("+\rRA\r");
    EXPECT_EQ(tcp->ReadFor(300), QByteArray());
    // Lines are recorded even though no answer is sent, each with its carriage return.
    EXPECT_EQ(simulator.ReceivedLines(0), QList<QByteArray>({"+\r", "RA\r"}));
}

TEST_F(FaultTest, NoHandshakeAnswer)
{
    ControllerFaults faults;
    faults.noHandshakeAnswer = true;
    simulator.SetFaults(0, faults);
    auto tcp = Connect();
    tcp->Send("+\r");
    // Only the handshake goes unanswered; the next read still gets its full answer.
    EXPECT_EQ(tcp->ReadFor(200), QByteArray());
    EXPECT_EQ(tcp->Exchange("RP\r", "P!").last(), "P!");
}

TEST_F(FaultTest, LateAnswers)
{
    ControllerFaults faults;
    faults.replyDelayMs = 300;
    simulator.SetFaults(0, faults);
    auto tcp = Connect();
    const auto start = std::chrono::steady_clock::now();
    tcp->Send("+\r");
    // With a 300 ms delay nothing has arrived after 200 ms, but the answer follows within the
    // one-second wait.
    EXPECT_EQ(tcp->ReadFor(200), QByteArray());
    EXPECT_EQ(tcp->ReadUntil("+\r", 1000), "+\r");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    CDatagramClient client("10.231.0.1");
    client.Send("255.255.255.255", CSimulator::kUdpPort, "Norvake#D");
    // The delay holds for datagrams as well: no identification arrives within 200 ms.
    EXPECT_TRUE(client.Collect(200).isEmpty());
    EXPECT_FALSE(client.Collect(ScaledMs(500)).isEmpty());
}

TEST_F(FaultTest, ConnectionDroppedAtItsNthLine)
{
    ControllerFaults faults;
    faults.dropAfterLines = 2;
    simulator.SetFaults(0, faults);
    auto tcp = Connect();
    // The first line is answered normally.
    EXPECT_EQ(tcp->Exchange("+\r", "+"), QList<QByteArray>({"+"}));
    tcp->Send("RA\r");
    // The second line makes the simulator close the connection instead of answering.
    EXPECT_TRUE(tcp->WaitForClose(1000));
    // The line that triggered the drop is still recorded.
    EXPECT_EQ(simulator.ReceivedLines(0), QList<QByteArray>({"+\r", "RA\r"}));
    // The client sees the close before the simulator has counted the connection as closed, hence
    // the wait.
    EXPECT_TRUE(simulator.WaitUntil([&] { return simulator.OpenConnections(0) == 0; }, 1000));
    auto again = Connect();
    // The line count starts again on the new connection, so its first line is answered.
    EXPECT_EQ(again->Exchange("+\r", "+"), QList<QByteArray>({"+"})) << "every connection counts afresh";
    EXPECT_EQ(simulator.AcceptedConnections(0), 2);

    // Dropping on demand closes open connections but leaves the listener running.
    simulator.DropConnections(0);
    EXPECT_TRUE(again->WaitForClose(1000)) << "dropped on demand";
    EXPECT_TRUE(Connect()) << "still listening";
}

TEST_F(FaultTest, ConnectionClosedOnceItsAnswerHasLeft)
{
    ControllerFaults faults;
    faults.closeAfterAnswerTo = "RA";
    simulator.SetFaults(0, faults);
    auto tcp = Connect();
    // Commands other than the named one are answered and leave the connection open.
    EXPECT_EQ(tcp->Exchange("+\r", "+"), QList<QByteArray>({"+"})) << "other commands leave it open";
    EXPECT_EQ(tcp->Exchange("RT\r", "T!").last(), "T!");
    tcp->Send("RA\r");
    // The whole RA answer, from its first PE# line to "A!", arrives before the connection is
    // closed.
    const QByteArray answer = tcp->ReadUntil("A!\r", 1000);
    EXPECT_TRUE(answer.startsWith("PE#") && answer.endsWith("A!\r")) << answer.constData();
    EXPECT_TRUE(tcp->WaitForClose(1000));
    EXPECT_TRUE(simulator.WaitUntil([&] { return simulator.OpenConnections(0) == 0; }, 1000));
    EXPECT_EQ(Connect()->Exchange("+\r", "+"), QList<QByteArray>({"+"})) << "still listening";
}

TEST_F(FaultTest, MisshapenAnswerLines)
{
    struct Case
    {
        const char* name;
        std::function<void(ControllerFaults&)> set;
        QByteArray command;
        QByteArray answerStart;
    };
    // ReadUntil returns all bytes read up to and including the expected start, so equality means
    // the answer begins with exactly those bytes. Each case builds fresh faults and replaces the
    // previous case's faults before it connects. Short lines keep only the tag and first field of
    // each line; garbage lines mix stray lines in among the real ones.
    const std::vector<Case> cases = {
        {"short lines", [](ControllerFaults& f) { f.shortLines = true; }, "RP\r", "PE#0\rPT#0\rPN#0\rPT#1\r"},
        {"garbage lines", [](ControllerFaults& f) { f.garbageLines = true; }, "RT\r", "\rTE#0\r#\rTH#32.5\rP\rTI#24\r"},
        {"NUL bytes", [](ControllerFaults& f) { f.nulBytes = true; }, "RT\r", QByteArray("TE\0#0\rTH\0#32.5\r", 15)},
        {"NUL bytes before the tag",
         [](ControllerFaults& f) {
             f.nulBytes = true;
             f.nulPlace = NulPlace::BeforeTag;
         },
         "RT\r", QByteArray("\0TE#0\r\0TH#32.5\r", 15)},
        {"NUL bytes inside the tag",
         [](ControllerFaults& f) {
             f.nulBytes = true;
             f.nulPlace = NulPlace::InsideTag;
         },
         "RT\r", QByteArray("T\0E#0\rT\0H#32.5\r", 15)},
        {"NUL bytes in the last field",
         [](ControllerFaults& f) {
             f.nulBytes = true;
             f.nulPlace = NulPlace::InLastField;
         },
         "RT\r",
         QByteArray("TE#\0"
                    "0\rTH#32.\0"
                    "5\r",
                    15)},
        {"NUL bytes after the line end",
         [](ControllerFaults& f) {
             f.nulBytes = true;
             f.nulPlace = NulPlace::AfterLineEnd;
         },
         "+\r", QByteArray("+\r\0", 3)},
        {"CRLF line ends", [](ControllerFaults& f) { f.crlfLineEnds = true; }, "+\r", "+\r\n"},
        {"replaced line",
         [](ControllerFaults& f) {
             // The replacement itself holds a carriage return, so the line starting "TH#" comes
             // out as two lines.
             f.replacedLine = "TH#";
             f.replacement = "TH\rQQ#1";
         },
         "RT\r", "TE#0\rTH\rQQ#1\rTI#24\r"},
        {"overlong line", [](ControllerFaults& f) { f.overlongLineBytes = 2000; }, "+\r",
         QByteArray(2000, 'Z') + "+\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerFaults faults;
        c.set(faults);
        simulator.SetFaults(0, faults);
        auto tcp = Connect();
        tcp->Send(c.command);
        EXPECT_EQ(tcp->ReadUntil(c.answerStart, 1000), c.answerStart);
    }
}

TEST_F(FaultTest, EndlessLineFlood)
{
    ControllerFaults faults;
    faults.lineFlood = true;
    simulator.SetFaults(0, faults);
    auto tcp = Connect();
    tcp->Send("+\r");
    const QByteArray first = tcp->ReadFor(300);
    EXPECT_TRUE(first.contains("+\r"));
    // More than 1000 TX# lines within 300 ms.
    EXPECT_GT(first.count("TX#"), 1000);
    // The flood continues after the answer has been sent.
    EXPECT_GT(tcp->ReadFor(100).count("TX#"), 100) << "it does not stop";
}

TEST_F(FaultTest, MisshapenDatagrams)
{
    // The controller's own serial number, which the lower-case MAC case expects to see in lower
    // case.
    const QByteArray mac = simulator.Config(0).mac.toLatin1();
    struct Case
    {
        const char* name;
        std::function<void(ControllerFaults&)> set;
        bool extraFirst;           // a datagram that is no identification comes first
        QByteArray identification; // what the identification holds
    };
    // A count sets all three counts of the VT line.
    const std::vector<Case> cases = {
        {"empty datagram", [](ControllerFaults& f) { f.emptyDatagrams = true; }, true, "VV#Norvake"},
        {"garbage datagram", [](ControllerFaults& f) { f.garbageLines = true; }, true, "VV#Norvake"},
        {"lower-case MAC", [](ControllerFaults& f) { f.lowerCaseMac = true; }, false, "\rVI#" + mac.toLower() + "#"},
        {"count -1", [](ControllerFaults& f) { f.reportedCount = -1; }, false, "\rVT#VANT-NWLU4#-1#-1#-1\r"},
        {"count 10^9", [](ControllerFaults& f) { f.reportedCount = 1000000000; }, false,
         "\rVT#VANT-NWLU4#1000000000#1000000000#1000000000\r"},
        {"NUL bytes", [](ControllerFaults& f) { f.nulBytes = true; }, false, QByteArray("VV\0#Norvake", 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerFaults faults;
        c.set(faults);
        simulator.SetFaults(0, faults);
        const QList<ReceivedDatagram> answers = Discover();
        // A fault that adds an extra datagram must still be followed by the identification.
        ASSERT_GE(answers.size(), c.extraFirst ? 2 : 1);
        if (c.extraFirst) {
            EXPECT_FALSE(answers[0].bytes.contains("VV#Norvake"));
        }
        EXPECT_TRUE(answers[c.extraFirst ? 1 : 0].bytes.contains(c.identification));
    }
}
