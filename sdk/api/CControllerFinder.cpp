#include "api/CControllerFinder.h"

#include "api/BroadcastAnswers.h"
#include "api/CLucorAPI.h"
#include "api/LucorDefs.h"
#include "connections/CSerialPort.h"
#include "connections/CTcpSocket.h"
#include "connections/SerialPortSettings.h"
#include "controllers/CLuControllerNWLUX.h"

#include <QHostAddress>

#include <algorithm>

namespace lucor {

namespace {

constexpr double SERIAL_OPEN_TIME = 0.5;
constexpr int PROBE_CYCLES = 5;
constexpr int BROADCAST_SENDS = 3;
constexpr int PROBE_POLLS = 10;
constexpr double POLL_SLEEP = 0.02;
constexpr double PROBE_PAUSE = 0.05;
constexpr int IDENTIFICATION_CYCLES = 3;
constexpr int IDENTIFICATION_POLLS = 50;
constexpr int END_TRIES = 10;
constexpr double END_TRY_TIME = 0.1;
constexpr double SERIAL_CLOSE_TIME = 1.0;

// A device that keeps sending must not hold the worker: one poll takes at
// most this many lines from a port, and datagrams only for the poll's time;
// the rest waits for the next poll.
constexpr int MAX_LINES_PER_POLL = 64;
// Network controllers one search lists at most: far more than a line holds,
// and a bound on what replies under ever new MACs (forged ones) can take.
constexpr int MAX_NETWORK_CONTROLLERS = 1024;
// Nor does an unfinished line: the next poll, 20 ms on, looks again, so a
// poll waits for no line's rest (a port that sends noise would otherwise
// cost each poll its waits).
constexpr double LINE_WAIT_PER_POLL = 0.0;

constexpr const char* DISCOVERY_REQUEST = "Norvake#D";
constexpr const char* PROBE_COMMAND = "*\r";
constexpr const char* PROBE_ANSWER = "*#1";
constexpr const char* IDENTIFY_COMMAND = "RV\r";
constexpr const char* IDENTIFICATION_END = "V!";
constexpr const char* END_COMMAND = "-";
constexpr const char* END_ANSWER = "-";
constexpr const char* SERIAL_TERMINATORS = "\r\n";
constexpr const char* NETWORK_FAMILY = "NWLUX";

std::string Latin1(const QString& text)
{
    return text.toLatin1().toStdString();
}

bool IsSerialVendor(const QString& vendor)
{
    return vendor == "Vantrel" || vendor == "Norvake";
}

} // namespace

IConnection* CControllerFinder::Entry::Connection() const
{
    return controller ? controller->GetConnection() : connection.get();
}

CControllerFinder::CControllerFinder(CLucorAPI& api, int connectionMask, const QString& models)
    : m_api(api), m_serial((connectionMask & CONNECTION_SERIAL) != 0),
      m_network((connectionMask & CONNECTION_NETWORK_MASK) != 0), m_probe(ModelsSelectNetworkFamily(models))
{
}

CControllerFinder::~CControllerFinder() = default;

bool CControllerFinder::Run()
{
    if (m_serial)
        OpenSerialPorts();
    if (m_network)
        BindNetworkSocket();
    if (m_probe)
        RunProbeCycles();
    // The pause and the drop belong to every search, probing or not.
    CLucorAPI::Sleep(PROBE_PAUSE);
    DropPendingSerialInput();
    if (m_probe && m_serial)
        RunIdentificationCycles();
    const bool appended = HandOver();
    m_socket.reset();
    return appended;
}

void CControllerFinder::OpenSerialPorts()
{
    for (const QString& name : CSerialPort::EnumeratePorts()) {
        auto port = std::make_unique<CSerialPort>(name, SERIAL_SETTINGS_9600_8N1);
        if (!port->Open(SERIAL_OPEN_TIME))
            continue;
        port->ReadAll();
        Entry entry;
        entry.connection = std::move(port);
        entry.key = name;
        m_entries.push_back(std::move(entry));
    }
}

void CControllerFinder::BindNetworkSocket()
{
    // A port that cannot be bound is not reported: the networks then give nothing.
    m_socket = std::make_unique<CUdpSocket>();
    m_socketBound = BindForBroadcastAnswers(*m_socket);
}

void CControllerFinder::RunProbeCycles()
{
    int sends = 0;
    for (int cycle = 0; cycle < PROBE_CYCLES; ++cycle) {
        bool sent = false;
        if (m_network && sends < BROADCAST_SENDS) {
            m_socket->writeDatagram(QByteArray(DISCOVERY_REQUEST), QHostAddress(QHostAddress::Broadcast),
                                    CONTROLLER_UDP_PORT);
            ++sends;
            sent = true;
        }
        for (Entry& entry : m_entries) {
            if (entry.kind == Kind::UNKNOWN) {
                entry.Connection()->WriteCommand(PROBE_COMMAND, PROBE_ANSWER);
                sent = true;
            }
        }
        if (!sent)
            return;
        for (int poll = 0; poll < PROBE_POLLS; ++poll) {
            HandleDatagramsFor(POLL_SLEEP);
            bool unanswered = false;
            for (Entry& entry : m_entries) {
                if (entry.kind == Kind::UNKNOWN && !entry.controller)
                    ReadProbeAnswers(entry);
                unanswered = unanswered || entry.kind == Kind::UNKNOWN;
            }
            if (!m_network && !unanswered)
                return;
        }
    }
}

void CControllerFinder::DropPendingSerialInput()
{
    // A network entry's connection was never opened: nothing to drop there.
    for (Entry& entry : m_entries) {
        if (entry.kind == Kind::SERIAL_DEVICE)
            entry.Connection()->ReadAll();
    }
}

void CControllerFinder::RunIdentificationCycles()
{
    for (int cycle = 0; cycle < IDENTIFICATION_CYCLES; ++cycle) {
        bool asked = false;
        for (Entry& entry : m_entries) {
            if (entry.kind == Kind::SERIAL_DEVICE && !entry.done) {
                entry.Connection()->WriteCommand(IDENTIFY_COMMAND, IDENTIFICATION_END);
                asked = true;
            }
        }
        if (!asked)
            return;
        for (int poll = 0; poll < IDENTIFICATION_POLLS; ++poll) {
            CLucorAPI::Sleep(POLL_SLEEP);
            bool pending = false;
            for (Entry& entry : m_entries) {
                if (entry.kind != Kind::UNKNOWN && !entry.done)
                    ReadIdentificationLines(entry);
                pending = pending || (entry.kind != Kind::UNKNOWN && !entry.done);
            }
            if (!pending)
                return;
        }
    }
}

// Only finished entries are handed over: a controller whose identification
// never ended has records of no defined size.
bool CControllerFinder::HandOver()
{
    bool appended = false;
    for (Entry& entry : m_entries) {
        if (!entry.done || !entry.controller)
            continue;
        CLuControllerNWLUX* controller = ControllerToList(entry);
        controller->SetState(TRANSACTION_STATE_IDLE);
        m_api.Controllers().push_back(controller);
        appended = true;
    }
    m_entries.clear();
    return appended;
}

CLuControllerNWLUX* CControllerFinder::ControllerToList(Entry& entry)
{
    CLuControllerNWLUX* dropped = TakeDroppedController(*entry.controller);
    if (!dropped)
        return entry.controller.release();
    dropped->Rediscover(entry.controller->ReleaseConnection());
    // The same identification that the new object took.
    if (entry.kind == Kind::NETWORK_REPLY)
        ApplyNetworkIdentification(*dropped, entry.identification);
    else
        ApplySerialIdentification(*dropped, entry.key, entry.identification);
    entry.controller.reset();
    return dropped;
}

// The same device, and records of the same sizes, so that no handle taken
// from the object moves. A serial device is told by its port as well: two
// lines may report one MAC, and one without an address line reports none.
// A network controller without a unique address names no device; one whose
// connection a host opened again is in use.
CLuControllerNWLUX* CControllerFinder::TakeDroppedController(CLuControllerNWLUX& found)
{
    const bool serial = found.GetConnectionType() == CONNECTION_SERIAL;
    if (!serial && found.GetUniqueAddress().empty())
        return nullptr;
    std::vector<ILuController*>& dropped = m_api.DroppedControllers();
    for (auto it = dropped.begin(); it != dropped.end(); ++it) {
        auto* candidate = dynamic_cast<CLuControllerNWLUX*>(*it);
        if (!candidate || candidate->GetUniqueAddress() != found.GetUniqueAddress() ||
            candidate->GetConnectionType() != found.GetConnectionType() ||
            (serial && candidate->GetConnectionParam(0) != found.GetConnectionParam(0)) ||
            candidate->GetControllerModel() != found.GetControllerModel() ||
            candidate->GetCurrentOutputsCount() != found.GetCurrentOutputsCount() ||
            candidate->GetVoltageOutputsCount() != found.GetVoltageOutputsCount() ||
            candidate->GetTriggerInputCount() != found.GetTriggerInputCount())
            continue;
        if (candidate->GetConnection() && candidate->GetConnection()->IsOpen())
            continue;
        dropped.erase(it);
        return candidate;
    }
    return nullptr;
}

void CControllerFinder::HandleDatagramsFor(double seconds)
{
    if (!m_socketBound) {
        CLucorAPI::Sleep(seconds);
        return;
    }
    // Junk is told apart before any copy, so that a flood costs no more than its read.
    TakeDatagramsFor(*m_socket, seconds, [this](std::string_view datagram, quint16) {
        if (IsIdentificationReply(datagram))
            HandleReply(QByteArray(datagram.data(), static_cast<int>(datagram.size())));
    });
}

void CControllerFinder::HandleReply(const QByteArray& datagram)
{
    if (m_networkEntries >= MAX_NETWORK_CONTROLLERS)
        return;
    const QList<QByteArray> lines = IdentificationReplyLines(datagram);
    // Most replies answer an earlier broadcast of this search, or came
    // through another adapter: told apart by their MAC before the whole
    // reply is read.
    if (lines.isEmpty() || HasEntry(IdentificationReplyMac(lines)))
        return;
    IdentificationRecord id;
    TakeIdentificationReplyLines(lines, id);
    if (id.family != NETWORK_FAMILY || IsListed(id.mac))
        return;
    auto controller =
        std::make_unique<CLuControllerNWLUX>(&m_api, new CTcpSocket(QHostAddress(id.address), CONTROLLER_TCP_PORT));
    if (!ApplyNetworkIdentification(*controller, id) || id.model != NETWORK_CONTROLLER_MODEL)
        return;
    Entry entry;
    entry.key = id.mac;
    entry.kind = Kind::NETWORK_REPLY;
    entry.controller = std::move(controller);
    entry.done = true;
    entry.identification = id;
    m_entries.push_back(std::move(entry));
    ++m_networkEntries;
}

// A listed controller names the MAC with ':' between its bytes; compared as
// text, so letter case matters.
bool CControllerFinder::IsListed(const QString& mac) const
{
    const std::string text = Latin1(mac);
    for (ILuController* controller : m_api.Controllers()) {
        std::string unique = controller->GetUniqueAddress();
        unique.erase(std::remove(unique.begin(), unique.end(), ':'), unique.end());
        if (unique == text)
            return true;
    }
    return false;
}

bool CControllerFinder::HasEntry(const QString& key) const
{
    for (const Entry& entry : m_entries) {
        if (entry.key == key)
            return true;
    }
    return false;
}

bool CControllerFinder::ReadLine(Entry& entry, QString& line)
{
    return CLucorAPI::ReadUntil(entry.Connection(), line, SERIAL_TERMINATORS, nullptr, LINE_WAIT_PER_POLL);
}

void CControllerFinder::ReadProbeAnswers(Entry& entry)
{
    QString line;
    for (int n = 0; n < MAX_LINES_PER_POLL && ReadLine(entry, line); ++n) {
        if (line.contains(PROBE_ANSWER)) {
            entry.kind = Kind::SERIAL_DEVICE;
            return;
        }
    }
}

void CControllerFinder::ReadIdentificationLines(Entry& entry)
{
    QString line;
    for (int n = 0;
         !entry.done && n < MAX_LINES_PER_POLL && ReadLine(entry, line);
         ++n)
        HandleSerialLine(entry, line.trimmed());
}

void CControllerFinder::HandleSerialLine(Entry& entry, const QString& line)
{
    IdentificationRecord next = entry.identification;
    switch (TakeIdentificationLine(line, next)) {
    case IdentificationTag::VENDOR:
        if (IsSerialVendor(next.vendor) && next.family == NETWORK_FAMILY)
            entry.identification = next;
        break;
    case IdentificationTag::END:
        FinishSerialIdentification(entry);
        break;
    case IdentificationTag::OTHER:
        break;
    default:
        // Lines before an accepted "VV" line describe no controller.
        if (entry.identification.hasVendorLine)
            entry.identification = next;
        break;
    }
}

// "V!" without an accepted "VV" line does nothing: the port is asked again.
void CControllerFinder::FinishSerialIdentification(Entry& entry)
{
    if (!entry.identification.hasVendorLine)
        return;
    auto controller = std::make_unique<CLuControllerNWLUX>(&m_api, entry.connection.release());
    const bool usable = ApplySerialIdentification(*controller, entry.key, entry.identification);
    IConnection* connection = controller->GetConnection();
    CLucorAPI::SendAndWait(END_TRIES, END_TRY_TIME, connection, END_COMMAND, END_ANSWER);
    connection->Close(SERIAL_CLOSE_TIME);
    entry.done = true;
    if (usable)
        entry.controller = std::move(controller);
}

bool CControllerFinder::ApplyTypeAndLimits(CLuControllerNWLUX& controller, const IdentificationRecord& id)
{
    controller.SetControllerModel(Latin1(id.model));
    return controller.SetChannelCounts(id.currentOutputs, id.voltageOutputs, id.triggerInputs) &&
           controller.SetControllerLimits(id.maxContinuousCurrent, id.maxPulseCurrent, id.minOutputVoltage,
                                          id.maxOutputVoltage);
}

bool CControllerFinder::ApplyNetworkIdentification(CLuControllerNWLUX& controller, const IdentificationRecord& id) const
{
    controller.SetUserDefinedGroup(id.hasGroup ? Latin1(id.group) : "0");
    if (!ApplyTypeAndLimits(controller, id))
        return false;
    controller.SetUniqueAddress(m_api.MACAddressToString(id.macValue));
    controller.SetSerialNumber(Latin1(id.mac));
    controller.SetConnection(CONNECTION_NETWORK, {m_api.IPAddressToString(id.address), m_api.IPAddressToString(id.mask),
                                                  id.dhcp ? "DHCP" : "PERSISTENT"});
    controller.SetVersions(Latin1(id.firmwareVersion), Latin1(id.hardwareVersion));
    controller.SetUserDefinedName(Latin1(id.name));
    if (!id.idCheckMode.isEmpty())
        controller.AddStatusInfo("ID Check Mode", Latin1(id.idCheckMode));
    controller.ResetRanges();
    return true;
}

// A serial controller keeps the default group when no "VG" line came, and
// any model text is accepted.
bool CControllerFinder::ApplySerialIdentification(CLuControllerNWLUX& controller, const QString& portName,
                                                  const IdentificationRecord& id) const
{
    controller.SetConnection(CONNECTION_SERIAL, {Latin1(portName)});
    controller.SetVersions(Latin1(id.firmwareVersion), Latin1(id.hardwareVersion));
    if (id.hasAddressLine) {
        controller.SetUniqueAddress(m_api.MACAddressToString(id.macValue));
        controller.SetSerialNumber(Latin1(id.mac));
        controller.AddStatusInfo("IP Address", m_api.IPAddressToString(id.address));
        controller.AddStatusInfo("IP Mask", m_api.IPAddressToString(id.mask));
        controller.AddStatusInfo("DHCP", id.dhcp ? "Yes" : "No");
    }
    controller.SetUserDefinedName(Latin1(id.name));
    if (!id.idCheckMode.isEmpty())
        controller.AddStatusInfo("ID Check Mode", Latin1(id.idCheckMode));
    if (!ApplyTypeAndLimits(controller, id))
        return false;
    if (id.hasGroup)
        controller.SetUserDefinedGroup(Latin1(id.group));
    controller.ResetRanges();
    return true;
}

} // namespace lucor
