/*
 * Supports tests that drive library controllers against simulated ones. SetUp starts the library
 * and registers a CMessageLog, which collects the library's event messages under a mutex until a
 * test drains them with Take or TakeTexts. A test then adds controllers to the simulator, calling
 * LinkSerialPorts first for serial ones, and starts it. AddController then builds the matching
 * library controller on the worker thread from the simulator's config and endpoint. Transact and
 * TakeLines drive a controller and read what the simulator received, and TearDown shuts the
 * library down before the simulator stops.
 */
#include "SimulatedController.h"

#include "connections/CSerialPort.h"
#include "connections/CTcpSocket.h"

#include <QHostAddress>
#include <QMutexLocker>

namespace lucor::test {

// Each message is appended under the mutex, so a concurrent Take on the test thread sees it either
// in this drain or in the next one.
void CMessageLog::LogEventMessage(ILuController*, EventMessage message)
{
    QMutexLocker lock(&m_mutex);
    m_messages.push_back(std::move(message));
}

std::vector<EventMessage> CMessageLog::Take()
{
    QMutexLocker lock(&m_mutex);
    std::vector<EventMessage> taken;
    // Swapping under the lock empties the log and hands back every message in one step, so a
    // message is never returned twice or lost between two calls.
    taken.swap(m_messages);
    return taken;
}

// Drains the whole log: messages from other sources are discarded, not kept for a later call.
std::vector<std::string> CMessageLog::TakeTexts(const std::string& source)
{
    std::vector<std::string> texts;
    for (const EventMessage& message : Take()) {
        if (message.source == source)
            texts.push_back(message.message);
    }
    return texts;
}

void SimulatedControllerTest::SetUp()
{
    // The private serial folder must exist before any port can be linked into it.
    ASSERT_TRUE(serialFolder.IsValid());
    lucor_InitLucorAPI();
    api = ApiObject();
    ASSERT_NE(api, nullptr);
    // Registered before any controller exists, so messages from its creation are collected too.
    ASSERT_TRUE(api->RegisterCallback(&messages));
}

void SimulatedControllerTest::TearDown()
{
    api->UnregisterCallback(&messages);
    lucor_ExitLucorAPI(); // deletes the controllers and their connections
    // The simulator stops last, after the library has let go of every controller and connection.
    simulator.Stop();
}

void SimulatedControllerTest::LinkSerialPorts()
{
    ASSERT_TRUE(serialFolder.IsValid());
    // Only serial controllers added to the simulator after this call get links in the folder.
    simulator.SetSerialLinkDir(serialFolder.Path());
}

CLuControllerNWLUX* SimulatedControllerTest::AddController(int index, const MakeController& make)
{
    // Config and endpoint are copied here on the test thread; the lambda below captures them and
    // controller by reference.
    const sim::ControllerConfig config = simulator.Config(index);
    const sim::ControllerEndpoint endpoint = simulator.Endpoint(index);
    const bool network = endpoint.kind == sim::ControllerKind::Network;
    CLuControllerNWLUX* controller = nullptr;
    // A connection belongs to the thread that made it: the worker's.
    RunOnWorker(api, [&] {
        IConnection* connection = nullptr;
        if (network)
            connection = new CTcpSocket(QHostAddress(endpoint.address), endpoint.tcpPort);
        else
            connection = new CSerialPort(endpoint.comName, SERIAL_SETTINGS_9600_8N1);
        // An empty make falls back to the plain CLuControllerNWLUX.
        controller = make ? make(api, connection) : new CLuControllerNWLUX(api, connection);
        controller->SetControllerModel(config.model.toStdString());
        controller->SetUserDefinedGroup(std::to_string(config.group));
        controller->SetChannelCounts(config.currentOutputs, config.voltageOutputs, config.triggerInputs);
        // The simulator's limits are in milliamperes and the controller takes amperes, e.g. 3000
        // mA becomes 3.0.
        controller->SetControllerLimits(config.maxContinuousCurrentMa / 1000.0, config.maxPulseCurrentMa / 1000.0,
                                        config.minOutputVoltage, config.maxOutputVoltage);
        // The MAC text is read as a hexadecimal number, e.g. "0011223344AB" gives 0x0011223344AB,
        // and formatted by the API; the serial number is the same MAC text.
        controller->SetUniqueAddress(api->MACAddressToString(config.mac.toULongLong(nullptr, 16)));
        controller->SetSerialNumber(config.mac.toStdString());
        if (network)
            controller->SetConnection(CONNECTION_NETWORK, {endpoint.address.toStdString(), config.mask.toStdString(),
                                                           config.dhcp ? "DHCP" : "PERSISTENT"});
        else
            controller->SetConnection(CONNECTION_SERIAL, {endpoint.comName.toStdString()});
        controller->SetVersions(config.firmwareVersion.toStdString(), config.hardwareVersion.toStdString());
        controller->SetUserDefinedName(config.name.toStdString());
        controller->ResetRanges();
        // Appended to the API's own list, as the discovery appends the controllers it finds.
        api->Controllers().push_back(controller);
        // The test holds it as a host holds a handle it took.
        controller->MarkHandedOut();
    });
    return controller;
}

CLuControllerNWLUX* SimulatedControllerTest::StartOneNetworkController(const MakeController& make)
{
    return StartOneController(sim::ControllerKind::Network, {}, make);
}

CLuControllerNWLUX* SimulatedControllerTest::StartOneController(
    sim::ControllerKind kind, const std::function<void(sim::ControllerConfig&)>& adjust, const MakeController& make)
{
    const bool network = kind == sim::ControllerKind::Network;
    // The default config for index 0 is built first so adjust only changes what it needs to.
    sim::ControllerConfig config = network ? sim::DefaultNetworkConfig(0) : sim::DefaultSerialConfig(0);
    if (adjust)
        adjust(config);
    // The links must be in place before the serial controller is added, since only later additions
    // get them.
    if (!network)
        LinkSerialPorts();
    const int index = network ? simulator.AddNetworkController(config) : simulator.AddSerialController(config);
    // EXPECT rather than ASSERT because gtest's fatal assertions only work in functions returning
    // void; a failure is reported and nullptr is returned.
    EXPECT_EQ(index, 0) << qPrintable(simulator.LastError());
    // Start is only tried when the controller was added at index 0.
    const bool started = index == 0 && simulator.Start();
    EXPECT_TRUE(started) << qPrintable(simulator.LastError());
    return started ? AddController(0, make) : nullptr;
}

bool SimulatedControllerTest::Transact(ILuController* controller, int type)
{
    // Short-circuits: WaitForTransaction runs only if the transaction began.
    return controller->BeginTransaction(type) && controller->WaitForTransaction();
}

QList<QByteArray> SimulatedControllerTest::TakeLines(int index)
{
    // ClearReceived takes no index, so it empties what was received before the next call reads
    // again.
    const QList<QByteArray> lines = simulator.ReceivedLines(index);
    simulator.ClearReceived();
    return lines;
}

} // namespace lucor::test
