// The search end to end against the simulator: what the found controllers
// carry, which answers list nothing, the fixed schedule, and a search while
// controllers are connected.
#include "CDatagramFlood.h"
#include "CScriptedPort.h"
#include "DiscoveryFixture.h"
#include "ManyControllersLink.h"

#include "controllers/CLuControllerNWLUxBase.h"
#include "controllers/ILuPhysOutput.h"
#include "controllers/ILuTiming.h"
#include "model/ILuLighthead.h"
#include "model/ILuLightheadCircuit.h"
#include "model/ILuSignatureBase.h"
#include "model/IRangeValue.h"
#include "simulator/LightheadImage.h"

#include <QMap>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>

using namespace lucor;
using namespace lucor::sim;
using namespace lucor::test;

namespace {

constexpr int kSerialAndNetwork = CONNECTION_SERIAL | CONNECTION_NETWORK;
constexpr uint16_t kSearchPort = 30310;

// What a found controller must carry.
struct Expected
{
    std::string model;
    int channels;
    int supplies;
    int inputs;
    double continuousA;
    double pulseA;
    double minV;
    double maxV;
    std::string firmware;
    std::string hardware;
    bool triggerActive;
    int connectionType;
    std::vector<std::string> params;
    std::string unique;
    std::string name;
    std::string group;
    std::vector<std::string> status;
};

// One read-all on a connection of its own, closed again afterwards.
bool ReadAllOnce(ILuController* c)
{
    const bool read = c->Connect() && c->BeginTransaction(TRANSACTION_READ_ALL) && c->WaitForTransaction();
    c->Disconnect();
    return read;
}

void ExpectCarries(ILuController* c, const Expected& e)
{
    ILuPhysOutput* out = c->GetPhysOutput();
    EXPECT_EQ(c->GetControllerModel(), e.model);
    EXPECT_EQ(out->GetCurrentOutputsCount(), e.channels);
    EXPECT_EQ(out->GetVoltageOutputsCount(), e.supplies);
    EXPECT_EQ(c->GetTiming()->GetTriggerInputCount(), e.inputs);
    EXPECT_EQ(c->GetFirmwareVersion(), e.firmware);
    EXPECT_EQ(c->GetHardwareVersion(), e.hardware);
    EXPECT_EQ(c->GetTiming()->IsTriggerActiveAvailable(), e.triggerActive);
    EXPECT_EQ(c->GetConnectionType(), e.connectionType);
    EXPECT_EQ(ConnectionParams(c), e.params);
    EXPECT_TRUE(c->IsConnectable());
    EXPECT_EQ(c->GetUniqueAddress(), e.unique);
    EXPECT_EQ(c->GetUserDefinedName(), e.name);
    EXPECT_EQ(c->GetUserDefinedGroup(), e.group);
    EXPECT_EQ(StatusInfos(c), e.status);
    EXPECT_EQ(c->GetTransaction(), 0);
    EXPECT_FALSE(c->IsConnected());
    // Ranges as the limits give them, the values reset.
    if (e.supplies > 0) {
        EXPECT_DOUBLE_EQ(out->GetVoltageOutputParams(0)->GetMin(), e.minV);
        EXPECT_DOUBLE_EQ(out->GetVoltageOutputParams(0)->GetMax(), e.maxV);
        EXPECT_DOUBLE_EQ(out->GetVoltageOutputParams(0)->GetValue(), e.minV);
    }
    if (e.channels > 0) {
        IRangeValue* current = out->GetCurrentOutputParams(0);
        EXPECT_DOUBLE_EQ(current->GetMax(), e.pulseA);
        EXPECT_DOUBLE_EQ(current->GetValue(), 0.0);
        // The continuous limit shows where the check clamps a continuous mode.
        // A lighthead read earlier clamps by its own limits as well: its
        // circuit on the channel must allow more for the limit to show.
        int lighthead = -1;
        int circuit = -1;
        if (out->GetCircuitIndex(0, &lighthead, &circuit)) {
            ILuLightheadCircuit* driving = c->GetLighthead(lighthead)->GetCircuit(circuit);
            ASSERT_EQ(driving->GetJoinedChannels().size(), 1u);
            ASSERT_GT(driving->GetDCCurrentRange()->GetMax(), e.continuousA) << "the lighthead would hide the limit";
        } else {
            ASSERT_EQ(c->GetLightheadCount(), 0) << "a channel no circuit drives is set to 0";
        }
        c->SetRunningMode(RUNNING_MODE_CONTINUOUS);
        current->SetValue(e.pulseA);
        c->CheckParams();
        EXPECT_DOUBLE_EQ(current->GetValue(), e.continuousA);
        c->SetRunningMode(RUNNING_MODE_OFF);
    }
}

class DiscoveryTest : public DiscoveryFixture
{
protected:
    // As many controllers on a link of their own as a fixed schedule can
    // list; their MACs.
    std::set<std::string> AddManyOnTheirLink()
    {
        std::set<std::string> macs;
        EXPECT_TRUE(MakeManyControllersLink(links));
        for (int n = 0; n < ManyControllersForAFixedSchedule(); ++n) {
            const ControllerConfig config = OnManyControllersLink(n);
            EXPECT_GE(AddNetwork(config), 0);
            macs.insert(config.mac.toStdString());
        }
        return macs;
    }

    void ExpectListedAll(std::set<std::string> macs) const
    {
        EXPECT_EQ(Listed().size(), macs.size());
        for (ILuController* controller : Listed())
            macs.erase(controller->GetSerialNumber());
        EXPECT_TRUE(macs.empty()) << macs.size() << " not listed, the first " << *macs.begin();
    }
};

} // namespace

TEST_F(DiscoveryTest, ControllersOnBothNetworksAndASerialLineAreListedAsTheyReport)
{
    const int lineA = AddNetwork(DefaultNetworkConfig(0));
    ControllerConfig b = DefaultNetworkConfig(1); // 10.231.1.2, the second interface
    b.dhcp = true;
    b.mask = "255.255.0.0";
    b.name = "  Packing  ";
    b.group = 0x1A;
    b.currentOutputs = 2;
    b.voltageOutputs = 2;
    b.triggerInputs = 3;
    b.maxContinuousCurrentMa = 3000;
    b.maxPulseCurrentMa = 12500.5;
    b.minOutputVoltage = 12;
    b.maxOutputVoltage = 24;
    b.firmwareVersion = "1.2.9";
    b.hardwareVersion = "3.1";
    b.idCheckMode = "";
    const int lineB = AddNetwork(b);
    // One device answering through two addresses, one on each link.
    AddNetwork(NetworkOn(2, 0, 3));
    AddNetwork(NetworkOn(2, 1, 3));
    const int bench = AddSerial(DefaultSerialConfig(0));

    // Answers that must list nothing.
    ControllerConfig otherModel = NetworkOn(4, 0, 4);
    otherModel.model = "VANT-NWLU2";
    AddNetwork(otherModel);
    ControllerConfig otherFamily = NetworkOn(5, 1, 5);
    otherFamily.family = "PWLUX";
    AddNetwork(otherFamily);
    ControllerConfig tooManyChannels = NetworkOn(6, 0, 6);
    tooManyChannels.faults.reportedCount = 65;
    AddNetwork(tooManyChannels);
    ControllerConfig silentSerial = DefaultSerialConfig(1);
    silentSerial.faults.silent = true;
    const int silent = AddSerial(silentSerial);
    ControllerConfig negativeCounts = DefaultSerialConfig(2);
    negativeCounts.faults.reportedCount = -1;
    AddSerial(negativeCounts);
    ControllerConfig otherVendor = DefaultSerialConfig(3);
    otherVendor.vendor = "Acme";
    AddSerial(otherVendor);
    // Identified, but the identification never ends with "V!".
    CScriptedPort unfinished(
        ports.Path(), "ttyACM0",
        {"VV#Norvake#NWLUX#2.0#1.3", "VI#02A0B1C2FFFF#F#C0A8640A#FFFFFF00", "VT#VANT-NWLU4#4#1#4", "VG#01"});
    ASSERT_TRUE(unfinished.IsValid());
    Start();

    ASSERT_TRUE(Find(kSerialAndNetwork, "*"));

    // clang-format off
    const QMap<int, Expected> expected{
        {lineA, {"VANT-NWLU4", 4, 1, 4, 5.0, 20.0, 5.0, 48.0, "1.3", "2.0", true, CONNECTION_NETWORK,
                 {"10.231.0.2", "255.255.255.0", "PERSISTENT"}, "02:A0:B1:C2:00:00", "Line 1", "1",
                 {"ID Check Mode=Auto"}}},
        {lineB, {"VANT-NWLU4", 2, 2, 3, 3.0, 12.5005, 12.0, 24.0, "1.2.9", "3.1", false, CONNECTION_NETWORK,
                 {"10.231.1.2", "255.255.0.0", "DHCP"}, "02:A0:B1:C2:00:01", "Packing", "26",
                 {}}},
        {bench, {"VANT-NWLU4", 4, 1, 4, 5.0, 20.0, 5.0, 48.0, "1.3", "2.0", true, CONNECTION_SERIAL,
                 {"COM33"}, "02:A0:B1:C2:10:00", "Bench 1", "1",
                 {"IP Address=192.168.100.10", "IP Mask=255.255.255.0", "DHCP=No", "ID Check Mode=Auto"}}},
    };
    // clang-format on
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        SCOPED_TRACE(qPrintable(simulator.Config(it.key()).name));
        ILuController* controller = BySerialNumber(simulator.Config(it.key()).mac);
        ASSERT_NE(controller, nullptr);
        ExpectCarries(controller, it.value());
    }
    ILuController* twice = BySerialNumber(DefaultNetworkConfig(2).mac);
    ASSERT_NE(twice, nullptr);
    EXPECT_TRUE(twice->GetConnectionParam(0) == "10.231.0.3" || twice->GetConnectionParam(0) == "10.231.1.3");
    EXPECT_EQ(Listed().size(), 4u);
    // The search reached both links by itself: every network controller
    // heard it, each only through its own link.
    for (int index = 0; index < simulator.ControllerCount(); ++index) {
        if (simulator.Endpoint(index).kind != ControllerKind::Network)
            continue;
        const QString link = simulator.Config(index).address.section('.', 0, 2) + '.';
        int heard = 0;
        for (const ReceivedDatagram& datagram : simulator.ReceivedDatagrams()) {
            if (datagram.reached.contains(index)) {
                ++heard;
                EXPECT_TRUE(datagram.senderAddress.startsWith(link)) << qPrintable(datagram.senderAddress);
            }
        }
        EXPECT_GT(heard, 0) << qPrintable(simulator.Config(index).address);
    }

    // The serial exchanges as the wire carried them; the silent port was
    // probed and never asked for more; the unfinished one was asked three times.
    EXPECT_EQ(simulator.ReceivedLines(bench), QList<QByteArray>({"*\r", "RV\r", "-"}));
    EXPECT_EQ(simulator.ReceivedLines(silent), QList<QByteArray>({"*\r", "*\r", "*\r", "*\r", "*\r"}));
    EXPECT_EQ(unfinished.IdentificationRequests(), 3);
    // The serial line was closed after its identification and can be opened.
    ILuController* benchController = BySerialNumber(simulator.Config(bench).mac);
    ASSERT_NE(benchController, nullptr);
    EXPECT_TRUE(benchController->Connect());
    EXPECT_TRUE(benchController->IsConnected());
    benchController->Disconnect();
}

TEST_F(DiscoveryTest, FaultyDevicesNeitherHoldTheSearchNorLeaveControllersBehind)
{
    struct Case
    {
        const char* what;
        ControllerKind kind;
        std::function<void(ControllerFaults&)> fault;
        std::optional<bool> listed; // none: either way, as long as nothing hangs
    };
    const std::vector<Case> cases = {
        {"garbage and empty datagrams", ControllerKind::Network,
         [](ControllerFaults& f) {
             f.garbageLines = true;
             f.emptyDatagrams = true;
         },
         true},
        {"late answers", ControllerKind::Network, [](ControllerFaults& f) { f.replyDelayMs = 250; }, true},
        {"lower-case MAC", ControllerKind::Network, [](ControllerFaults& f) { f.lowerCaseMac = true; }, true},
        {"NUL bytes", ControllerKind::Network, [](ControllerFaults& f) { f.nulBytes = true; }, false},
        {"short lines", ControllerKind::Network, [](ControllerFaults& f) { f.shortLines = true; }, false},
        {"CR LF lines", ControllerKind::Network, [](ControllerFaults& f) { f.crlfLineEnds = true; }, std::nullopt},
        {"serial garbage lines", ControllerKind::Serial, [](ControllerFaults& f) { f.garbageLines = true; }, true},
        {"serial CR LF lines", ControllerKind::Serial, [](ControllerFaults& f) { f.crlfLineEnds = true; }, true},
        {"serial late answers", ControllerKind::Serial, [](ControllerFaults& f) { f.replyDelayMs = 150; }, true},
        {"serial NUL bytes", ControllerKind::Serial, [](ControllerFaults& f) { f.nulBytes = true; }, false},
        {"serial overlong lines", ControllerKind::Serial, [](ControllerFaults& f) { f.overlongLineBytes = 1500; },
         false},
        {"serial silent after the probe", ControllerKind::Serial, [](ControllerFaults& f) { f.dropAfterLines = 2; },
         false},
        {"serial line flood", ControllerKind::Serial, [](ControllerFaults& f) { f.lineFlood = true; }, std::nullopt},
    };
    std::vector<int> indexes;
    for (size_t n = 0; n < cases.size(); ++n) {
        const bool network = cases[n].kind == ControllerKind::Network;
        ControllerConfig config = network ? NetworkOn(int(n), int(n % 2), int(n) + 3) : DefaultSerialConfig(int(n));
        cases[n].fault(config.faults);
        indexes.push_back(network ? AddNetwork(config) : AddSerial(config));
    }
    Start();

    ASSERT_TRUE(Find(kSerialAndNetwork, "NWLUX"));
    // Probing and three identification cycles, each port's closing exchange
    // and the drain of a flooding port bound the schedule.
    EXPECT_LT(elapsedMs, ScaledMs(15000));

    size_t listed = 0;
    for (size_t n = 0; n < cases.size(); ++n) {
        QString mac = simulator.Config(indexes[n]).mac;
        if (simulator.Config(indexes[n]).faults.lowerCaseMac)
            mac = mac.toLower();
        ILuController* controller = BySerialNumber(mac);
        listed += controller ? 1 : 0;
        if (cases[n].listed) {
            EXPECT_EQ(controller != nullptr, *cases[n].listed) << cases[n].what;
        }
        if (controller) {
            EXPECT_EQ(controller->GetUserDefinedName(), simulator.Config(indexes[n]).name.toStdString())
                << cases[n].what;
            EXPECT_EQ(controller->GetPhysOutput()->GetCurrentOutputsCount(), 4) << cases[n].what;
        }
    }
    EXPECT_EQ(Listed().size(), listed);
    ILuController* lowerCase = BySerialNumber(simulator.Config(indexes[2]).mac.toLower());
    ASSERT_NE(lowerCase, nullptr);
    EXPECT_EQ(lowerCase->GetUniqueAddress(), "02:A0:B1:C2:00:02");
}

TEST_F(DiscoveryTest, ANetworkSearchSendsThreeRequestsPerAddressAndLeavesSerialPortsAlone)
{
    ControllerConfig quiet = DefaultNetworkConfig(0);
    quiet.faults.silent = true;
    AddNetwork(quiet);
    const int bench = AddSerial(DefaultSerialConfig(0));
    Start();

    ASSERT_TRUE(Find(CONNECTION_NETWORK, "NWLUX"));
    EXPECT_GE(elapsedMs, 550);
    EXPECT_LT(elapsedMs, ScaledMs(1500));
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(simulator.ReceivedLines(bench).isEmpty());

    QMap<QString, int> perSender;
    for (const ReceivedDatagram& datagram : simulator.ReceivedDatagrams()) {
        EXPECT_EQ(datagram.bytes, "Norvake#D");
        ++perSender[datagram.senderAddress + ":" + QString::number(datagram.senderPort)];
    }
    bool first = false;
    bool second = false;
    for (auto it = perSender.begin(); it != perSender.end(); ++it) {
        EXPECT_EQ(it.value(), 3) << qPrintable(it.key());
        first = first || it.key().startsWith("10.231.0.");
        second = second || it.key().startsWith("10.231.1.");
    }
    EXPECT_TRUE(first && second) << "a request through each interface";
}

TEST_F(DiscoveryTest, ModelsWithoutTheNetworkFamilyProbeNothing)
{
    AddNetwork(DefaultNetworkConfig(0));
    const int bench = AddSerial(DefaultSerialConfig(0));
    Start();

    for (const char* models : {"PWLUX", "nwlux", "LU1, LU6", ""}) {
        ASSERT_TRUE(Find(kSerialAndNetwork, models)) << models;
        EXPECT_LT(elapsedMs, ScaledMs(500)) << models;
        EXPECT_TRUE(Listed().empty()) << models;
    }
    EXPECT_TRUE(simulator.ReceivedDatagrams().isEmpty());
    EXPECT_TRUE(simulator.ReceivedLines(bench).isEmpty());

    // The ports opened for nothing were given back: a serial search finds the line.
    ASSERT_TRUE(Find(CONNECTION_SERIAL, "LU1,\n NWLUX"));
    ASSERT_EQ(Listed().size(), 1u);
    EXPECT_EQ(Listed()[0]->GetConnectionParam(0), "COM33");
    EXPECT_TRUE(simulator.ReceivedDatagrams().isEmpty());
}

// Nothing is probed without the network family, but the pause before the
// hand-over stays: a network search, which opens no port, lasts that long.
TEST_F(DiscoveryTest, ModelsWithoutTheNetworkFamilyKeepThePauseBeforeTheHandOver)
{
    AddNetwork(DefaultNetworkConfig(0));
    Start();

    for (const char* models : {"PWLUX", "LU1, LU6", ""}) {
        ASSERT_TRUE(Find(CONNECTION_NETWORK, models)) << models;
        EXPECT_GE(elapsedMs, 50) << models;
        EXPECT_LT(elapsedMs, ScaledMs(500)) << models;
        EXPECT_TRUE(Listed().empty()) << models;
    }
    EXPECT_TRUE(simulator.ReceivedDatagrams().isEmpty());
}

// Judged by what the search could hear: on a loaded machine the simulator
// may not have sent the whole burst within the search's fixed schedule, but
// every answer it sent in time is listed. Unloaded, that is every answer.
TEST_F(DiscoveryTest, ABurstOfRepliesFromManyControllersIsListedWholeInOneSearch)
{
    // The search takes answers through the probe cycles of its three
    // broadcasts, ten polls of 20 ms each, from after its start: one sent a
    // moment before their end has reached its socket in time.
    constexpr auto kListening = std::chrono::milliseconds(3 * 10 * 20);
    const auto delivery = std::chrono::milliseconds(ScaledMs(50));
    const int controllers = ManyControllersForAFixedSchedule();
    ASSERT_TRUE(MakeManyControllersLink(links));
    QMap<QString, std::string> macAt; // by address
    for (int n = 0; n < controllers; ++n) {
        const ControllerConfig config = OnManyControllersLink(n);
        ASSERT_GE(AddNetwork(config), 0);
        macAt.insert(config.address, config.mac.toStdString());
    }
    Start();

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Find(CONNECTION_NETWORK, "NWLUX"));
    EXPECT_LT(elapsedMs, ScaledMs(1500));
    std::set<std::string> heard;
    for (const SentDatagram& answer : simulator.SentDatagrams()) {
        if (macAt.contains(answer.senderAddress) && answer.sent < start + kListening - delivery)
            heard.insert(macAt.value(answer.senderAddress));
    }
    ASSERT_FALSE(heard.empty()) << "no answer left within the search's schedule";
    std::set<std::string> listed;
    for (ILuController* controller : Listed())
        listed.insert(controller->GetSerialNumber());
    std::vector<std::string> missed;
    std::set_difference(heard.begin(), heard.end(), listed.begin(), listed.end(), std::back_inserter(missed));
    EXPECT_TRUE(missed.empty()) << missed.size() << " of the " << heard.size()
                                << " controllers that answered in time not listed, the first " << missed.front();
    EXPECT_LE(listed.size(), size_t(controllers)) << "only the controllers are listed";
    for (const std::string& mac : listed)
        EXPECT_TRUE(std::find(macAt.begin(), macAt.end(), mac) != macAt.end()) << mac;
}

// A peer that floods the search's port with empty datagrams holds the
// search no longer than its schedule, and the answers, which reach the
// sockets of the interfaces, are all taken meanwhile.
TEST_F(DiscoveryTest, AFloodOfEmptyDatagramsHoldsTheSearchNoLongerThanItsSchedule)
{
    const int first = AddNetwork(DefaultNetworkConfig(0));
    const int second = AddNetwork(DefaultNetworkConfig(1));
    Start();
    CDatagramFlood flood("10.231.0.2", "10.231.0.1", kSearchPort, std::chrono::milliseconds(ScaledMs(8000)));
    ASSERT_TRUE(simulator.WaitUntil([&] { return flood.Sent() > 10000; }, ScaledMs(2000)));

    ASSERT_TRUE(Find(CONNECTION_NETWORK, "NWLUX"));
    EXPECT_GT(flood.Sent(), 100000) << "the flood went on through the search";
    flood.Stop();
    EXPECT_LT(elapsedMs, ScaledMs(1500));
    EXPECT_EQ(Listed().size(), 2u);
    for (int index : {first, second})
        EXPECT_NE(BySerialNumber(simulator.Config(index).mac), nullptr) << index;
}

// Two senders at another address of the link flood the search's port with
// one-byte datagrams, some 300,000 a second, for the whole search: junk costs
// no more than its read, so every controller of the link is still listed
// within the schedule.
TEST_F(DiscoveryTest, AFloodOfOneByteDatagramsHidesNoControllerOfTheLink)
{
    constexpr long kFloodPerSecond = 300000;
    const std::set<std::string> macs = AddManyOnTheirLink();
    ASSERT_FALSE(HasFailure());
    Start();
    CDatagramFlood flood("10.232.0.2", "10.232.0.1", kSearchPort, std::chrono::milliseconds(ScaledMs(8000)), 2,
                         "x", kFloodPerSecond);
    ASSERT_TRUE(simulator.WaitUntil([&] { return flood.Sent() > 10000; }, ScaledMs(2000)));

    const long sentBefore = flood.Sent();
    ASSERT_TRUE(Find(CONNECTION_NETWORK, "NWLUX"));
    const long perSecond = (flood.Sent() - sentBefore) * 1000 / std::max<qint64>(elapsedMs, 1);
    flood.Stop();
    RecordProperty("flood_datagrams_per_second", static_cast<int>(perSecond));
    std::cout << "flood during the search: " << perSecond << " datagrams a second" << std::endl;
    EXPECT_GT(perSecond, kFloodPerSecond / 2 / TimeScale()) << "the flood went on through the search";
    EXPECT_LT(elapsedMs, ScaledMs(1500));
    ExpectListedAll(macs);
}

// Connected controllers stay listed as they are: an idle one gets the probe
// on its connection and keeps its working record, one with a transaction is
// not touched, one that no longer answers is dropped but stays usable. The
// others are dropped and found again.
TEST_F(DiscoveryTest, ASearchKeepsConnectedControllersAsTheyAre)
{
    const int idle = AddNetwork(DefaultNetworkConfig(0));
    const int busy = AddNetwork(DefaultNetworkConfig(1));
    const int gone = AddNetwork(NetworkOn(2, 0, 3));
    const int unconnected = AddNetwork(NetworkOn(3, 1, 3));
    Start();
    ASSERT_TRUE(Find(CONNECTION_NETWORK, "NWLUX"));
    ASSERT_EQ(Listed().size(), 4u);
    auto* idleController = dynamic_cast<CLuControllerNWLUxBase*>(BySerialNumber(simulator.Config(idle).mac));
    ILuController* busyController = BySerialNumber(simulator.Config(busy).mac);
    ILuController* goneController = BySerialNumber(simulator.Config(gone).mac);
    ILuController* oldUnconnected = BySerialNumber(simulator.Config(unconnected).mac);
    ASSERT_TRUE(idleController && busyController && goneController && oldUnconnected);
    for (ILuController* controller : {static_cast<ILuController*>(idleController), busyController, goneController})
        ASSERT_TRUE(controller->Connect());

    // The idle controller: read once, then a status read brings a
    // temperature that from then on only its working record holds (the
    // device goes back to its own, which the probe's read-all reply carries).
    ASSERT_TRUE(idleController->BeginTransaction(TRANSACTION_READ_ALL));
    ASSERT_TRUE(idleController->WaitForTransaction());
    const int mode = idleController->GetRunningMode();
    const double current = idleController->GetPhysOutput()->GetCurrentOutputParams(0)->GetValue();
    const int lightheads = idleController->GetLightheadCount();
    const int signatures = idleController->GetSignatureCount();
    ASSERT_EQ(lightheads, 1);
    ControllerState device = simulator.State(idle);
    const double deviceTemperature = device.temperature;
    device.temperature = 41.5;
    simulator.SetState(idle, device);
    ASSERT_TRUE(idleController->BeginTransaction(TRANSACTION_READ_STATUS));
    ASSERT_TRUE(idleController->WaitForTransaction());
    ASSERT_DOUBLE_EQ(idleController->GetTemperature(), 41.5);
    ASSERT_NE(deviceTemperature, 41.5);
    device.temperature = deviceTemperature;
    simulator.SetState(idle, device);
    const DeviceRecord record = idleController->GetWorkRecord();
    ASSERT_DOUBLE_EQ(record.temperature, 41.5);

    ASSERT_TRUE(busyController->BeginTransaction(TRANSACTION_READ_STATUS));
    ControllerFaults silent;
    silent.silent = true;
    simulator.SetFaults(gone, silent);
    // The same device once more, reporting its MAC in lower case: as text
    // it is not the listed controller's address.
    ControllerConfig lowerCase = NetworkOn(0, 1, 4);
    lowerCase.faults.lowerCaseMac = true;
    AddNetwork(lowerCase);
    simulator.ClearReceived();

    ASSERT_TRUE(Find(CONNECTION_NETWORK, "NWLUX"));

    const std::vector<ILuController*> listed = Listed();
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0], idleController);
    EXPECT_EQ(listed[1], busyController);
    ILuController* newUnconnected = BySerialNumber(simulator.Config(unconnected).mac);
    ASSERT_NE(newUnconnected, nullptr);
    EXPECT_EQ(newUnconnected, oldUnconnected) << "its dropped object, listed again";
    EXPECT_NE(BySerialNumber(simulator.Config(idle).mac.toLower()), nullptr);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), goneController), 0);

    // The idle one: probed on the wire, still connected, record intact.
    EXPECT_EQ(simulator.ReceivedLines(idle), QList<QByteArray>({"+\r", "RA\r"}));
    EXPECT_TRUE(idleController->IsConnected());
    const DeviceRecord after = idleController->GetWorkRecord();
    EXPECT_DOUBLE_EQ(after.temperature, record.temperature);
    EXPECT_EQ(after.runningMode, record.runningMode);
    ASSERT_EQ(after.currentEntries.size(), record.currentEntries.size());
    EXPECT_DOUBLE_EQ(after.currentEntries[0].current, record.currentEntries[0].current);
    EXPECT_EQ(after.lightheadImage.GetIdQ(), record.lightheadImage.GetIdQ());
    EXPECT_EQ(after.lightheadImage.ArePagesFull(), record.lightheadImage.ArePagesFull());
    // A later read that is not a read-all imports that record, not defaults.
    ASSERT_TRUE(idleController->BeginTransaction(TRANSACTION_READ_PARAMS));
    ASSERT_TRUE(idleController->WaitForTransaction());
    EXPECT_EQ(idleController->GetRunningMode(), mode);
    EXPECT_DOUBLE_EQ(idleController->GetPhysOutput()->GetCurrentOutputParams(0)->GetValue(), current);
    EXPECT_EQ(idleController->GetLightheadCount(), lightheads);
    EXPECT_EQ(idleController->GetSignatureCount(), signatures);
    EXPECT_DOUBLE_EQ(idleController->GetTemperature(), 41.5) << "the status the working record kept";

    // The busy one: nothing sent by the search, its transaction still there.
    EXPECT_FALSE(simulator.ReceivedLines(busy).contains("+\r"));
    EXPECT_FALSE(simulator.ReceivedLines(busy).contains("RA\r"));
    EXPECT_EQ(busyController->GetTransaction(), TRANSACTION_READ_STATUS);
    EXPECT_TRUE(busyController->WaitForTransaction());

    // The silent one: closed, out of the list, its handle still answers.
    EXPECT_FALSE(goneController->IsConnected());
    EXPECT_EQ(goneController->GetSerialNumber(), simulator.Config(gone).mac.toStdString());
    EXPECT_EQ(oldUnconnected->GetUserDefinedName(), "Line 4");
}

// A device whose dropped controller still lives gets that object back from
// the next search, carrying what a new one would carry: the identification
// as it is now, values and status reset. Handles taken from it stay the
// same. A device that changed a count gets a new object; the dropped one
// still answers. Searching again and again lists the same objects.
TEST_F(DiscoveryTest, ADeviceFoundAgainGetsItsDroppedControllerBackRefreshed)
{
    // A lighthead that takes more than the controller's continuous limit, so
    // that the limit the device reports when found again shows.
    ControllerConfig original = DefaultNetworkConfig(0);
    LightheadDescription strong = DefaultLightheadDescription(original.currentOutputs, 0x515151);
    for (CircuitRecord& circuit : strong.circuits)
        circuit.maxDcCurrent = 4.0;
    original.lighthead = EncodeLighthead(strong, OneWireId(0x23, 0x515151));
    const int moving = AddNetwork(original);
    const int growing = AddNetwork(DefaultNetworkConfig(1));
    const int bench = AddSerial(DefaultSerialConfig(0));
    Start();
    ASSERT_TRUE(Find(kSerialAndNetwork, "NWLUX"));
    ASSERT_EQ(Listed().size(), 3u);
    ILuController* movingController = BySerialNumber(simulator.Config(moving).mac);
    ILuController* growingController = BySerialNumber(simulator.Config(growing).mac);
    ILuController* benchController = BySerialNumber(simulator.Config(bench).mac);
    ASSERT_TRUE(movingController && growingController && benchController);
    ILuTiming* timing = movingController->GetTiming();
    ILuPhysOutput* output = movingController->GetPhysOutput();
    IRangeValue* current = output->GetCurrentOutputParams(0);
    IRangeValue* onTime = timing->GetTriggerOnTime(3);

    // Worked on before the next search: read (status and lighthead), values
    // set. The serial one is only connected once.
    ASSERT_TRUE(ReadAllOnce(movingController));
    ASSERT_TRUE(benchController->Connect());
    benchController->Disconnect();
    ASSERT_EQ(movingController->GetLightheadCount(), 1);
    ILuLighthead* lighthead = movingController->GetLighthead(0);
    current->SetValue(1.5);
    movingController->SetRunningMode(RUNNING_MODE_CONTINUOUS);

    ControllerConfig moved = NetworkOn(0, 1, 5);
    moved.lighthead = original.lighthead;
    moved.maxContinuousCurrentMa = 3000;
    moved.name = "Moved";
    moved.group = 0x1A;
    moved.firmwareVersion = "1.2.9";
    moved.dhcp = true;
    simulator.SetConfig(moving, moved);
    ControllerConfig grown = simulator.Config(growing);
    grown.currentOutputs = 8;
    simulator.SetConfig(growing, grown);
    ControllerConfig renamed = simulator.Config(bench);
    renamed.name = "Bench 9";
    simulator.SetConfig(bench, renamed);

    ASSERT_TRUE(Find(kSerialAndNetwork, "NWLUX"));

    ASSERT_EQ(Listed().size(), 3u);
    EXPECT_EQ(BySerialNumber(moved.mac), movingController);
    EXPECT_EQ(BySerialNumber(renamed.mac), benchController);
    ILuController* grownController = BySerialNumber(grown.mac);
    ASSERT_NE(grownController, nullptr);
    EXPECT_NE(grownController, growingController);
    EXPECT_EQ(grownController->GetPhysOutput()->GetCurrentOutputsCount(), 8);
    EXPECT_EQ(growingController->GetPhysOutput()->GetCurrentOutputsCount(), 4) << "the dropped one still answers";

    EXPECT_EQ(movingController->GetTiming(), timing);
    EXPECT_EQ(movingController->GetPhysOutput(), output);
    EXPECT_EQ(output->GetCurrentOutputParams(0), current);
    EXPECT_EQ(timing->GetTriggerOnTime(3), onTime);
    EXPECT_EQ(movingController->GetRunningMode(), RUNNING_MODE_OFF);
    // The lighthead stays until a read finds another or none.
    EXPECT_EQ(movingController->GetLighthead(0), lighthead);
    EXPECT_EQ(movingController->GetTemperature(), 0.0);
    {
        SCOPED_TRACE("found again at another address");
        ExpectCarries(movingController,
                      {"VANT-NWLU4", 4, 1, 4, 3.0, 20.0, 5.0, 48.0, "1.2.9", "2.0", false, CONNECTION_NETWORK,
                       {"10.231.1.5", "255.255.255.0", "DHCP"}, "02:A0:B1:C2:00:00", "Moved", "26",
                       {"ID Check Mode=Auto"}});
    }
    {
        SCOPED_TRACE("found again on its serial line");
        ExpectCarries(benchController,
                      {"VANT-NWLU4", 4, 1, 4, 5.0, 20.0, 5.0, 48.0, "1.3", "2.0", true, CONNECTION_SERIAL,
                       {"COM33"}, "02:A0:B1:C2:10:00", "Bench 9", "1",
                       {"IP Address=192.168.100.10", "IP Mask=255.255.255.0", "DHCP=No", "ID Check Mode=Auto"}});
    }
    // Both reach their devices through what the search found.
    for (ILuController* controller : {movingController, benchController}) {
        ASSERT_TRUE(controller->Connect());
        EXPECT_TRUE(controller->BeginTransaction(TRANSACTION_READ_ALL));
        EXPECT_TRUE(controller->WaitForTransaction());
        EXPECT_EQ(controller->GetTemperature(), 32.5);
        controller->Disconnect();
    }

    for (int search = 0; search < 2; ++search) {
        ASSERT_TRUE(Find(kSerialAndNetwork, "NWLUX"));
        const std::vector<ILuController*> listed = Listed();
        EXPECT_EQ(std::set<ILuController*>(listed.begin(), listed.end()),
                  std::set<ILuController*>({movingController, benchController, grownController}));
    }
}

// Two serial devices that report one MAC are two devices: each keeps its own
// object, and a silent one's object, lighthead and all, goes to no other.
TEST_F(DiscoveryTest, TwoSerialDevicesWithOneMacKeepTheirOwnObjects)
{
    ControllerConfig left = DefaultSerialConfig(0);
    left.name = "Left";
    left.serialNodeName = "ttyUSB0"; // COM33
    ControllerConfig right = DefaultSerialConfig(1);
    right.mac = left.mac;
    right.name = "Right";
    right.serialNodeName = "ttyUSB1"; // COM34
    right.lighthead = DefaultLighthead(right.currentOutputs, 0x999999);
    const int leftIndex = AddSerial(left);
    AddSerial(right);
    Start();
    ASSERT_TRUE(Find(CONNECTION_SERIAL, "NWLUX"));
    ASSERT_EQ(Listed().size(), 2u);
    ILuController* leftController = api->GetControllers(CONNECTION_SERIAL, "COM33").at(0);
    ILuController* rightController = api->GetControllers(CONNECTION_SERIAL, "COM34").at(0);
    ASSERT_EQ(leftController->GetUserDefinedName(), "Left");
    ASSERT_EQ(rightController->GetUserDefinedName(), "Right");
    ASSERT_EQ(leftController->GetUniqueAddress(), rightController->GetUniqueAddress());

    ASSERT_TRUE(ReadAllOnce(leftController));
    ASSERT_EQ(leftController->GetLightheadCount(), 1);
    ControllerFaults silent;
    silent.silent = true;
    simulator.SetFaults(leftIndex, silent);

    for (int search = 0; search < 2; ++search) {
        SCOPED_TRACE(search);
        ASSERT_TRUE(Find(CONNECTION_SERIAL, "NWLUX"));
        ASSERT_EQ(Listed(), std::vector<ILuController*>({rightController}));
        EXPECT_EQ(ConnectionParams(rightController), std::vector<std::string>({"COM34"}));
        EXPECT_EQ(rightController->GetUserDefinedName(), "Right");
        EXPECT_EQ(rightController->GetLightheadCount(), 0) << "never read";
    }
    // The silent one's object is as it was: out of the list, still its own.
    EXPECT_EQ(ConnectionParams(leftController), std::vector<std::string>({"COM33"}));
    EXPECT_EQ(leftController->GetUserDefinedName(), "Left");
    EXPECT_EQ(leftController->GetLightheadCount(), 1);

    // Right reaches its own device through its object.
    ASSERT_TRUE(ReadAllOnce(rightController));
    ASSERT_EQ(rightController->GetSignatureCount(), 1);
    const QByteArray id = right.lighthead.id;
    EXPECT_EQ(rightController->GetSignature(0)->GetId(), std::vector<unsigned char>(id.begin(), id.end()));
}

// A serial device without a "VI" line names no unique address: it is known
// by its port, model and counts, so searching again and again lists the same
// object and drops none. Two such devices keep their own.
TEST_F(DiscoveryTest, SerialDevicesWithoutAnAddressLineKeepTheirObjectsAcrossSearches)
{
    const QList<QByteArray> identification = {"VV#Norvake#NWLUX#2.0#1.3", "VN#Plain", "VT#VANT-NWLU4#4#1#4",
                                              "VL#5000#20000#5#48", "V!"};
    CScriptedPort first(ports.Path(), "ttyS0", identification);  // COM1
    CScriptedPort second(ports.Path(), "ttyS1", identification); // COM2
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    Start();
    ASSERT_TRUE(Find(CONNECTION_SERIAL, "NWLUX"));
    ASSERT_EQ(Listed().size(), 2u);
    ILuController* onFirst = api->GetControllers(CONNECTION_SERIAL, "COM1").at(0);
    ILuController* onSecond = api->GetControllers(CONNECTION_SERIAL, "COM2").at(0);
    ASSERT_EQ(onFirst->GetUniqueAddress(), "");

    for (int search = 1; search < 10; ++search)
        ASSERT_TRUE(Find(CONNECTION_SERIAL, "NWLUX")) << search;

    EXPECT_EQ(Listed(), std::vector<ILuController*>({onFirst, onSecond}));
    EXPECT_EQ(ConnectionParams(onFirst), std::vector<std::string>({"COM1"}));
    EXPECT_EQ(ConnectionParams(onSecond), std::vector<std::string>({"COM2"}));
    size_t dropped = 0;
    RunOnWorker(api, [&] { dropped = api->DroppedControllers().size(); });
    EXPECT_EQ(dropped, 0u) << "no object left behind by a search";
}
