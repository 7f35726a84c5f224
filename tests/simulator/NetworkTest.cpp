// Network controllers: discovery, address change and group broadcast over
// UDP 30311, the text protocol over TCP 30313. Runs inside the private namespace.
#include "CNetnsChanges.h"
#include "SimClients.h"

#include "simulator/CSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace lucor::sim;
using namespace lucor::sim::test;

namespace {

// The TCP port of the text protocol; datagrams use CSimulator::kUdpPort.
constexpr quint16 kTcpPort = 30313;
const QString kBroadcast = "255.255.255.255";
// Local addresses whose limited broadcasts leave through the first and the
// second network's link, and through the loopback.
const QString kFirstLink = "10.231.0.1";
const QString kSecondLink = "10.231.1.1";
const QString kLoopback = "127.0.0.1";

// Fixture with two started controllers: index 0 from the first default config and index 1 from the
// second, moved to group 2, so the group broadcast test can tell them apart.
class NetworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ControllerConfig second = DefaultNetworkConfig(1);
        second.group = 2;
        ASSERT_EQ(simulator.AddNetworkController(DefaultNetworkConfig(0)), 0) << qPrintable(simulator.LastError());
        ASSERT_EQ(simulator.AddNetworkController(second), 1) << qPrintable(simulator.LastError());
        ASSERT_TRUE(simulator.Start());
    }

    std::unique_ptr<CStreamClient> Connect(int index)
    {
        // Endpoint gives the address and port a controller listens on now, which can change after
        // an address change.
        const ControllerEndpoint endpoint = simulator.Endpoint(index);
        return CStreamClient::ConnectTcp(endpoint.address, endpoint.tcpPort);
    }

    // The answers to one datagram from a local address: from 10.231.0.1 a
    // limited broadcast leaves through the first network's link.
    QList<ReceivedDatagram> SendTo(const QString& destination, const QByteArray& datagram,
                                   const QString& from = kFirstLink)
    {
        CDatagramClient client(from);
        // Binding fails if the local address is missing, which the message names.
        EXPECT_TRUE(client.IsBound()) << qPrintable(from);
        EXPECT_TRUE(client.Send(destination, CSimulator::kUdpPort, datagram)) << qPrintable(destination);
        return client.Collect(300);
    }
    QList<ReceivedDatagram> Broadcast(const QByteArray& datagram, const QString& from = kFirstLink)
    {
        return SendTo(kBroadcast, datagram, from);
    }

    // The addresses the datagrams came from; each must have come from port 30311.
    static std::set<std::string> SenderAddresses(const QList<ReceivedDatagram>& datagrams)
    {
        std::set<std::string> addresses;
        for (const ReceivedDatagram& d : datagrams) {
            // Any answer not sent from the datagram port fails here.
            EXPECT_EQ(d.senderPort, CSimulator::kUdpPort) << qPrintable(d.senderAddress);
            addresses.insert(d.senderAddress.toStdString());
        }
        return addresses;
    }

    // A dotted address as an identification writes it: 8 hexadecimal digits.
    static QByteArray AddressHex(const QString& dotted)
    {
        QByteArray hex;
        for (const QString& part : dotted.split('.'))
            hex += QByteArray::number(part.toInt(), 16).rightJustified(2, '0').toUpper();
        return hex;
    }

    static std::set<QByteArray> Macs(const QList<ReceivedDatagram>& datagrams)
    {
        std::set<QByteArray> macs;
        for (const ReceivedDatagram& d : datagrams) {
            // An answer holds several lines separated by carriage returns; the MAC is the first
            // field after the VI tag.
            for (const QByteArray& line : d.bytes.split('\r')) {
                if (line.startsWith("VI#"))
                    macs.insert(line.split('#')[1]);
            }
        }
        return macs;
    }

    QByteArray Mac(int index) const { return simulator.Config(index).mac.toLatin1(); }

    CSimulator simulator;
};

} // namespace

TEST_F(NetworkTest, EveryControllerAnswersADiscoveryBroadcastThroughItsLink)
{
    // Broadcasting through both links reaches each controller on its own link.
    const QList<ReceivedDatagram> answers = Broadcast("Norvake#D") + Broadcast("Norvake#D", kSecondLink);
    ASSERT_FALSE(answers.isEmpty());
    EXPECT_EQ(Macs(answers), std::set<QByteArray>({Mac(0), Mac(1)}));
    // One identification for every copy of a broadcast that reached a controller.
    int heard = 0;
    // reached lists the controllers that one received copy got to.
    for (const ReceivedDatagram& d : simulator.ReceivedDatagrams())
        heard += d.reached.size();
    EXPECT_EQ(answers.size(), heard);
    EXPECT_EQ(simulator.ReceivedDatagrams().first().bytes, "Norvake#D");
    for (const ReceivedDatagram& d : answers)
        EXPECT_EQ(d.senderPort, CSimulator::kUdpPort);
    // The identification holds the V lines joined by carriage returns, with no trailing separator
    // and no end line.
    EXPECT_TRUE(std::any_of(answers.begin(), answers.end(), [&](const ReceivedDatagram& d) {
        return d.bytes ==
               "VV#Norvake#NWLUX#2.0#1.3\rVI#" + Mac(0) +
                   "#F#0AE70002#FFFFFF00\rVN#Line 1\rVA#Auto\rVT#VANT-NWLU4#4#1#4\rVL#5000#20000#5#48\rVG#01";
    }));
    // An unknown datagram command gets no answer.
    EXPECT_TRUE(Broadcast("Norvake#X").isEmpty());
}

// Separate networks: a broadcast reaches only the devices on the link it was
// sent through, whatever their own mask says; a datagram to a controller's
// own address reaches it from any link.
TEST_F(NetworkTest, ABroadcastIsAnsweredOnlyByTheControllersOfTheLinkItArrivedOn)
{
    lucor::test::CNetnsChanges changes;
    // Each call takes an ip command and its removal; these add local addresses on the two links
    // for controllers 2 and 3.
    ASSERT_TRUE(changes.Ip("addr add 10.231.0.3/24 dev vb0", "addr del 10.231.0.3/24 dev vb0"));
    ASSERT_TRUE(changes.Ip("addr add 10.231.1.3/24 dev vb1", "addr del 10.231.1.3/24 dev vb1"));
    ControllerConfig wide = DefaultNetworkConfig(3); // its own network takes in the first link too
    wide.address = "10.231.1.3";
    // A /16 mask whose network also covers the first link, yet the first link's broadcasts still
    // must not reach it.
    wide.mask = "255.255.0.0";
    ControllerConfig loopback = DefaultNetworkConfig(4);
    loopback.address = "127.0.0.2";
    ControllerConfig beside = DefaultNetworkConfig(2);
    beside.address = "10.231.0.3";
    ASSERT_EQ(simulator.AddNetworkController(beside), 2) << qPrintable(simulator.LastError());
    ASSERT_EQ(simulator.AddNetworkController(wide), 3) << qPrintable(simulator.LastError());
    ASSERT_EQ(simulator.AddNetworkController(loopback), 4) << qPrintable(simulator.LastError());

    const struct
    {
        const char* name;
        QString from;
        QString destination;
        QList<int> reached;
    } cases[] = {
        {"limited broadcast through the first link", kFirstLink, kBroadcast, {0, 2}},
        {"limited broadcast through the second link", kSecondLink, kBroadcast, {1, 3}},
        {"limited broadcast through the loopback", kLoopback, kBroadcast, {4}},
        {"the second network's broadcast address from the first", kFirstLink, "10.231.1.255", {1}},
        {"a controller of the second link from the first", kFirstLink, "10.231.1.3", {3}},
    };
    for (const auto& c : cases) {
        // Clearing the record before each case means only that case's datagrams are checked.
        simulator.ClearReceived();
        const QList<ReceivedDatagram> answers = SendTo(c.destination, "Norvake#D", c.from);
        std::set<std::string> expected;
        for (int index : c.reached)
            expected.insert(simulator.Config(index).address.toStdString());
        EXPECT_EQ(SenderAddresses(answers), expected) << c.name;
        const QList<ReceivedDatagram> arrived = simulator.ReceivedDatagrams();
        EXPECT_FALSE(arrived.isEmpty()) << c.name;
        for (const ReceivedDatagram& d : arrived)
            EXPECT_EQ(d.reached, c.reached) << c.name;
    }
}

TEST_F(NetworkTest, ReadAllOverTcpOnTheControllersOwnAddress)
{
    auto tcp = Connect(0);
    ASSERT_TRUE(tcp);
    EXPECT_EQ(tcp->Exchange("+\r", "+"), QList<QByteArray>({"+"}));
    const QList<QByteArray> all = tcp->Exchange("RA\r", "A!");
    ASSERT_FALSE(all.isEmpty());
    // A read-all starts with the parameter section's first line.
    EXPECT_EQ(all.first(), "PE#0");
    EXPECT_EQ(all.last(), "A!");
    EXPECT_TRUE(all.contains("LS#" + simulator.Config(0).lighthead.id.toHex().toUpper()));
    tcp->Send("-\r");
    EXPECT_EQ(tcp->ReadUntil("-", 1000), "-");
    // The simulator records lines on its own side, so the test waits for the last one before
    // comparing the list.
    EXPECT_TRUE(simulator.WaitForLine(0, "-\r", 1000));
    EXPECT_EQ(simulator.ReceivedLines(0), QList<QByteArray>({"+\r", "RA\r", "-\r"}));
    // The raw record holds exactly the bytes sent, carriage returns included.
    EXPECT_EQ(simulator.ReceivedBytes(0), "+\rRA\r-\r");
    // Nothing sent to controller 0 shows up in controller 1's record.
    EXPECT_TRUE(simulator.ReceivedLines(1).isEmpty());

    auto other = Connect(1);
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->Exchange("RV\r", "V!").contains("VN#Line 2"));
    // Each controller counts only its own connections.
    EXPECT_EQ(simulator.OpenConnections(0), 1);
    EXPECT_EQ(simulator.OpenConnections(1), 1);
}

TEST_F(NetworkTest, WrittenParametersAreReadBack)
{
    auto tcp = Connect(0);
    ASSERT_TRUE(tcp);
    tcp->Exchange("+\r", "+");
    const QByteArray write = "PE#1\rPT#0#10#100#1000\rPN#0#1\rPT#1#2#1#200\rPN#1#0\rPT#2#2#1#200\rPN#2#1\r"
                             "PT#3#2#1#200\rPN#3#1\rPO#0#24#1\rPC#0#350\rPI#0#0\rPC#1#0\rPI#1#255\rPC#2#0\rPI#2#2\r"
                             "PC#3#0\rPI#3#3\rPM#0#3\rSP\r";
    // Only SP answers, after every write in the batch.
    EXPECT_EQ(tcp->Exchange(write, "S!"), QList<QByteArray>({"S!"}));
    const QList<QByteArray> parameters = tcp->Exchange("RP\r", "P!");
    // Every written line reads back unchanged, since all values are within the limits.
    for (const QByteArray& line : write.split('\r')) {
        if (!line.isEmpty() && line != "SP") {
            EXPECT_TRUE(parameters.contains(line)) << line.constData();
        }
    }
    const ControllerState state = simulator.State(0);
    EXPECT_EQ(state.runningModeCode, 3);
    EXPECT_EQ(state.triggerInputs[0].offTimeUs, 1000);
    EXPECT_EQ(state.currentOutputs[1].triggerIndex, 255);
    EXPECT_EQ(state.storeCount, 1);
}

TEST_F(NetworkTest, AddressChangeMovesTheController)
{
    // The group field "1a" comes back upper case in the VG line below.
    const QList<ReceivedDatagram> answers = Broadcast("Norvake#I#" + Mac(0) + "#F#127.0.0.5#255.0.0.0#Moved#1a");
    ASSERT_FALSE(answers.isEmpty());
    EXPECT_EQ(Macs(answers), std::set<QByteArray>({Mac(0)})) << "only the addressed controller answers";
    EXPECT_TRUE(answers.first().bytes.contains("VI#" + Mac(0) + "#F#7F000005#FF000000"));
    EXPECT_TRUE(answers.first().bytes.contains("VN#Moved\r"));
    EXPECT_TRUE(answers.first().bytes.endsWith("VG#1A"));
    // Answered from the address the request reached, answering later from the new one.
    EXPECT_EQ(SenderAddresses(answers), std::set<std::string>({"10.231.0.2"}));
    EXPECT_EQ(SenderAddresses(SendTo("10.231.0.255", "Norvake#D")), std::set<std::string>())
        << "no longer in that network";
    // A new address does not move its cable: still on the first link, not on the loopback.
    EXPECT_EQ(SenderAddresses(Broadcast("Norvake#D")), std::set<std::string>({"127.0.0.5"}));
    EXPECT_EQ(SenderAddresses(Broadcast("Norvake#D", kLoopback)), std::set<std::string>());

    const ControllerEndpoint endpoint = simulator.Endpoint(0);
    EXPECT_EQ(endpoint.address, "127.0.0.5");
    EXPECT_TRUE(endpoint.listening);
    // Its listener moved with it, so the old address refuses connections.
    EXPECT_FALSE(CStreamClient::ConnectTcp("10.231.0.2", kTcpPort)) << "the old address is gone";
    auto moved = CStreamClient::ConnectTcp("127.0.0.5", kTcpPort);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->Exchange("RV\r", "V!").contains("VN#Moved"));

    // The change goes through the second link, where controller 1 sits, and is answered from its
    // old address.
    EXPECT_EQ(SenderAddresses(Broadcast("Norvake#I#" + Mac(1) + "#F#192.0.2.7#255.255.255.0#Away", kSecondLink)),
              std::set<std::string>({"10.231.1.2"}));
    EXPECT_FALSE(simulator.Endpoint(1).listening) << "not an address of this machine";
    // Like a device given an address of another network, it still answers
    // the broadcasts of its link, from that address.
    EXPECT_EQ(SenderAddresses(Broadcast("Norvake#D", kSecondLink)), std::set<std::string>({"192.0.2.7"}));
    EXPECT_EQ(SenderAddresses(Broadcast("Norvake#D")), std::set<std::string>({"127.0.0.5"})) << "the first link's only";
}

// A device keeps its cable whatever address it is given, by the address
// change or by the test: given an address of the other link's network, it
// answers the broadcasts of the link it was added on, from its new address,
// and not those of the other link.
TEST_F(NetworkTest, AnAddressOfTheOtherLinksNetworkLeavesTheControllerOnItsLink)
{
    using Senders = std::set<std::string>;
    // The steps run in order on the same simulator, so the second step's expected first-link
    // sender is still the address controller 0 was given in the first step.
    const struct
    {
        const char* name;
        int index;
        bool byDatagram; // the address change, else the test's own new address
        QString address;
        Senders firstLink;
        Senders secondLink;
    } steps[] = {
        {"first link's controller, address change to the second network",
         0,
         true,
         "10.231.1.7",
         {"10.231.1.7"},
         {"10.231.1.2"}},
        {"second link's controller, new address in the first network",
         1,
         false,
         "10.231.0.8",
         {"10.231.1.7"},
         {"10.231.0.8"}},
    };
    for (const auto& step : steps) {
        if (step.byDatagram) {
            const QByteArray change =
                "Norvake#I#" + Mac(step.index) + "#F#" + step.address.toLatin1() + "#255.255.255.0#Moved";
            // The change is sent through the link of the controller being changed.
            EXPECT_FALSE(Broadcast(change, step.index == 0 ? kFirstLink : kSecondLink).isEmpty()) << step.name;
        } else {
            ControllerConfig moved = simulator.Config(step.index);
            moved.address = step.address;
            simulator.SetConfig(step.index, moved);
        }
        // The endpoint must already show the new address before the broadcasts are checked.
        ASSERT_EQ(simulator.Endpoint(step.index).address, step.address) << step.name;
        EXPECT_EQ(SenderAddresses(Broadcast("Norvake#D")), step.firstLink) << step.name;
        EXPECT_EQ(SenderAddresses(Broadcast("Norvake#D", kSecondLink)), step.secondLink) << step.name;
    }
    // Nor does a network's own broadcast address reach a controller of that
    // network on the other link.
    EXPECT_EQ(SenderAddresses(SendTo("10.231.0.255", "Norvake#D")), std::set<std::string>());
    EXPECT_EQ(SenderAddresses(SendTo("10.231.1.255", "Norvake#D", kSecondLink)), std::set<std::string>());
}

TEST_F(NetworkTest, GroupBroadcastReachesItsGroupOnly)
{
    QByteArray body(72, '\0');
    // Offset 64 is output 0's current, 100 mA here.
    body[1] = 2;  // continuous
    body[4] = 12; // 12 V
    body[64] = 100;
    // Group 02 is controller 1's group.
    const QByteArray broadcast = "Norvake#G#02#00#" + body.toHex().toUpper();
    // Through both links, so that the other group's controller hears it too.
    const QList<ReceivedDatagram> answers = Broadcast(broadcast) + Broadcast(broadcast, kSecondLink);
    const QList<ReceivedDatagram> arrived = simulator.ReceivedDatagrams();
    // Controller 0 did hear the broadcast, so its silence and unchanged mode show it ignored a
    // group that was not its own.
    ASSERT_TRUE(
        std::any_of(arrived.begin(), arrived.end(), [](const ReceivedDatagram& d) { return d.reached.contains(0); }));
    ASSERT_FALSE(answers.isEmpty());
    EXPECT_EQ(Macs(answers), std::set<QByteArray>({Mac(1)}));
    // "48" is the body length of 72 in hexadecimal.
    EXPECT_TRUE(answers.first().bytes.endsWith("\rVG#02#48"));
    EXPECT_EQ(simulator.State(1).runningModeCode, 2);
    EXPECT_EQ(simulator.State(1).voltageOutputs[0].voltage, 12);
    EXPECT_EQ(simulator.State(1).currentOutputs[0].currentMa, 100);
    EXPECT_EQ(simulator.State(0).runningModeCode, 0);
}

TEST_F(NetworkTest, EachAnswerLeavesFromItsControllersOwnAddressAndPort)
{
    QByteArray body(72, '\0');
    body[1] = 2;
    body[4] = 12;
    const struct
    {
        const char* name;
        QString from;
        QString destination;
        QByteArray datagram;
        std::set<std::string> senders;
    } cases[] = {
        {"discovery broadcast", kFirstLink, kBroadcast, "Norvake#D", {"10.231.0.2"}},
        {"discovery to the first network", kFirstLink, "10.231.0.255", "Norvake#D", {"10.231.0.2"}},
        {"discovery to the second network", kFirstLink, "10.231.1.255", "Norvake#D", {"10.231.1.2"}},
        {"discovery to one controller", kFirstLink, "10.231.1.2", "Norvake#D", {"10.231.1.2"}},
        {"discovery to an address without a controller", kFirstLink, "10.231.0.1", "Norvake#D", {}},
        {"group broadcast", kSecondLink, kBroadcast, "Norvake#G#02#00#" + body.toHex().toUpper(), {"10.231.1.2"}},
        {"address change",
         kSecondLink,
         kBroadcast,
         "Norvake#I#" + Mac(1) + "#F#10.231.1.2#255.255.255.0#Line 2#02",
         {"10.231.1.2"}},
        {"application command", kFirstLink, kBroadcast, "Norvake#E#" + Mac(0), {"10.231.0.2"}},
        {"application command to its controller", kFirstLink, "10.231.0.2", "Norvake#E#" + Mac(0), {"10.231.0.2"}},
    };
    for (const auto& c : cases) {
        const QList<ReceivedDatagram> answers = SendTo(c.destination, c.datagram, c.from);
        EXPECT_EQ(SenderAddresses(answers), c.senders) << c.name;
        // An identification tells its sender's own address.
        for (const ReceivedDatagram& d : answers) {
            if (d.bytes.startsWith("VV#")) {
                // Each identification's VI line gives the address it was sent from, as
                // hexadecimal.
                EXPECT_TRUE(d.bytes.contains("#F#" + AddressHex(d.senderAddress) + "#")) << c.name;
            }
        }
    }
}

TEST_F(NetworkTest, BootloaderAnswersFromTheControllersAddressAndItsPort)
{
    // The B command starts controller 1's bootloader, which is answered from its address.
    EXPECT_EQ(SenderAddresses(Broadcast("Norvake#B#" + Mac(1), kSecondLink)), std::set<std::string>({"10.231.1.2"}));
    // The bootloader becomes active asynchronously, hence the wait.
    ASSERT_TRUE(simulator.WaitUntil([&] { return simulator.Bootloader(1).active; }, 1000));
    CDatagramClient client("10.231.0.1");
    // Connect, device address 00 01 from the serial number's last four digits.
    ASSERT_TRUE(client.Send("10.231.1.2", CSimulator::kBootloaderPort, QByteArray::fromHex("5AA50001000003")));
    // The connect request must get exactly one reply, from the controller's address and the
    // bootloader port.
    const QList<ReceivedDatagram> replies = client.Collect(300);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].senderAddress.toStdString(), "10.231.1.2");
    EXPECT_EQ(replies[0].senderPort, CSimulator::kBootloaderPort);
    EXPECT_EQ(replies[0].bytes.size(), 19);
}

TEST_F(NetworkTest, SoftwareTriggersDeviceMessagesAndRawCommands)
{
    auto tcp = Connect(0);
    ASSERT_TRUE(tcp);
    // Three software triggers on input 1, none of them answered.
    tcp->Send("XT#1\rXT#1\rXT#1\r");
    EXPECT_TRUE(simulator.WaitUntil([&] { return simulator.State(0).triggerInputs[1].eventCount == 3; }, 1000));
    // The queued message is sent just before the next end line, inside the RT answer.
    simulator.QueueDeviceMessage(0, {1, 1004, 2, 0});
    const QList<QByteArray> status = tcp->Exchange("RT\r", "T!");
    EXPECT_TRUE(status.contains("TR#1#3"));
    EXPECT_TRUE(status.contains("XL#1#1004#2#0"));

    const QByteArray page = QByteArray(32, '\x11').toHex();
    EXPECT_EQ(tcp->Exchange("UL#2#" + page + "\r", "U!"), QList<QByteArray>({"UL#0", "U!"}));
    EXPECT_EQ(simulator.Config(0).lighthead.pages[2], QByteArray(32, '\x11'));
    // "UF#6#" announces six raw bytes; "ab\r\ncd" is exactly six, so its CR and LF are part of the
    // payload.
    tcp->Send("UF#6#\r");
    tcp->Send("ab\r\ncd");
    // An empty send only waits for the answer to the payload.
    EXPECT_EQ(tcp->Exchange("", "U!"), QList<QByteArray>({"UR#0", "U!"}));
    EXPECT_EQ(simulator.ReceivedFirmware(0), QList<QByteArray>({"ab\r\ncd"}));
    // The three trigger lines come first; the raw payload is kept with the firmware, not among the
    // lines.
    EXPECT_EQ(simulator.ReceivedLines(0).mid(3), QList<QByteArray>({"RT\r", "UL#2#" + page + "\r", "UF#6#\r"}));
}
