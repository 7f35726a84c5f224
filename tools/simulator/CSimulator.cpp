/*
 * Owns the simulated controllers and the thread that serves them. Public calls take m_mutex to
 * read or change a controller, and Wake signals the eventfd created here. A network controller
 * needs the private-namespace variable, the shared UDP socket and its TCP listener. A serial one
 * needs a pseudo-terminal, linked under m_linkDir with a free ttyUSB name when a directory is set.
 * Once stopped, no controller can be added and Start fails. WaitUntil polls a condition and sleeps
 * on m_served between checks.
 */
#include "simulator/CSimulator.h"

#include "simulator/CPseudoTerminal.h"
#include "simulator/CSimController.h"
#include "simulator/LocalNetworks.h"
#include "simulator/UdpSockets.h"
#include "simulator/Wire.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace lucor::sim {

namespace {

constexpr int kMaxChannels = 64;

bool InsidePrivateNamespace()
{
    // Only the exact value "1" counts as inside.
    const char* inside = std::getenv("LUCOR_IN_PRIVATE_NETNS");
    return inside && std::strcmp(inside, "1") == 0;
}

QString CheckCounts(const ControllerConfig& config)
{
    for (int count : {config.currentOutputs, config.voltageOutputs, config.triggerInputs}) {
        // All three counts must lie in 0 to 64. The first one outside that range rejects the
        // config.
        if (count < 0 || count > kMaxChannels)
            return QString("counts must lie in 0 to %1").arg(kMaxChannels);
    }
    return QString();
}

} // namespace

// If eventfd fails, m_wakeFd is -1. Start then reports "eventfd failed", and Wake does nothing.
CSimulator::CSimulator() : m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

CSimulator::~CSimulator()
{
    // Stop joins the thread before the eventfd is closed.
    Stop();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void CSimulator::SetSerialLinkDir(const QString& dir)
{
    std::lock_guard lock(m_mutex);
    m_linkDir = dir;
}

bool CSimulator::OpenUdp()
{
    // One UDP socket, opened with the first network controller, serves all of them.
    if (m_udpFd >= 0)
        return true;
    m_udpFd = SharedUdpSocket(kUdpPort, &m_error);
    return m_udpFd >= 0;
}

int CSimulator::Add(std::unique_ptr<CSimController> controller)
{
    m_controllers.push_back(std::move(controller));
    Wake();
    // Called with m_mutex held. The returned index is the controller's position in m_controllers.
    return int(m_controllers.size()) - 1;
}

int CSimulator::AddNetworkController(const ControllerConfig& config)
{
    std::lock_guard lock(m_mutex);
    if (m_stopped) {
        m_error = "the simulator has stopped";
        return -1;
    }
    if (!InsidePrivateNamespace()) {
        m_error = "network controllers run only inside tools/scripts/netns-run";
        return -1;
    }
    if (const QString problem = CheckCounts(config); !problem.isEmpty()) {
        m_error = problem;
        return -1;
    }
    auto controller = std::make_unique<CSimController>(ControllerKind::Network, config);
    // On failure the controller is discarded, and m_error holds the message from SharedUdpSocket
    // or OpenListener.
    if (!OpenUdp() || !controller->OpenListener(&m_error))
        return -1;
    // PlugIn runs once, before the controller is added. Later address changes keep that link.
    controller->PlugIn(LocalNetworks());
    return Add(std::move(controller));
}

QString CSimulator::NextNodeName() const
{
    // Returns the lowest ttyUSBk, for k from 0 to 31, that no link path ends with. With ttyUSB0
    // and ttyUSB2 taken, that is ttyUSB1. It returns empty when all 32 are taken.
    for (int k = 0; k < 32; ++k) {
        const QString name = QString("ttyUSB%1").arg(k);
        bool used = false;
        for (const auto& c : m_controllers)
            used = used || c->Terminal().LinkPath().endsWith('/' + name);
        if (!used)
            return name;
    }
    return QString();
}

int CSimulator::AddSerialController(const ControllerConfig& config)
{
    std::lock_guard lock(m_mutex);
    if (m_stopped) {
        m_error = "the simulator has stopped";
        return -1;
    }
    if (const QString problem = CheckCounts(config); !problem.isEmpty()) {
        m_error = problem;
        return -1;
    }
    QString node = config.serialNodeName;
    // The node name is checked only when links are made.
    if (!m_linkDir.isEmpty()) {
        if (node.isEmpty())
            node = NextNodeName();
        if (CPseudoTerminal::ComNameForNode(node).isEmpty()) {
            m_error = QString("no port name maps to the node name \"%1\"").arg(node);
            return -1;
        }
    }
    auto controller = std::make_unique<CSimController>(ControllerKind::Serial, config);
    if (!controller->OpenTerminal(m_linkDir, node, &m_error))
        return -1;
    return Add(std::move(controller));
}

bool CSimulator::Start()
{
    std::lock_guard lock(m_mutex);
    // A second Start while the thread runs succeeds without doing anything.
    if (m_thread.joinable())
        return true;
    if (m_stopped || m_wakeFd < 0) {
        m_error = m_stopped ? "the simulator has stopped" : "eventfd failed";
        return false;
    }
    m_thread = std::thread([this] { Loop(); });
    return true;
}

void CSimulator::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        // m_stopped is set under the lock so that concurrent adds see it. The early return lets
        // the destructor call Stop again.
        m_stopped = true;
    }
    m_stopping = true;
    // The lock is released before the join, so the thread is not kept waiting on it.
    Wake();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_mutex);
    for (auto& controller : m_controllers)
        controller->CloseAll();
    if (m_udpFd >= 0)
        ::close(m_udpFd);
    m_udpFd = -1;
    m_outgoing.clear();
    // Wakes any WaitUntil so it checks its condition again.
    m_served.notify_all();
}

bool CSimulator::IsRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_thread.joinable() && !m_stopped;
}

QString CSimulator::LastError() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void CSimulator::Wake()
{
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        // eventfd adds the written value to its counter, so several wakes before a read act as
        // one.
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    }
}

CSimController* CSimulator::At(int index) const
{
    if (index < 0 || index >= int(m_controllers.size()))
        return nullptr;
    return m_controllers[index].get();
}

template <typename F>
auto CSimulator::Read(int index, F read) const -> decltype(read(std::declval<const CSimController&>()))
{
    std::lock_guard lock(m_mutex);
    const CSimController* c = At(index);
    // A missing controller gives a value-initialized result, such as an empty list or a zero
    // count.
    return c ? read(*c) : decltype(read(*c))();
}

int CSimulator::ControllerCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_controllers.size());
}

ControllerEndpoint CSimulator::Endpoint(int index) const
{
    std::lock_guard lock(m_mutex);
    ControllerEndpoint endpoint;
    const CSimController* c = At(index);
    if (!c)
        return endpoint;
    endpoint.kind = c->Kind();
    if (c->Kind() == ControllerKind::Network) {
        endpoint.address = c->Device().Config().address;
        endpoint.tcpPort = c->Device().Config().tcpPort;
        endpoint.listening = c->IsListening();
    } else {
        endpoint.terminalPath = c->Terminal().TerminalPath();
        endpoint.linkPath = c->Terminal().LinkPath();
        endpoint.comName = c->ComName();
    }
    return endpoint;
}

ControllerConfig CSimulator::Config(int index) const
{
    return Read(index, [](const CSimController& c) { return c.Device().Config(); });
}

void CSimulator::SetConfig(int index, const ControllerConfig& config)
{
    std::lock_guard lock(m_mutex);
    CSimController* c = At(index);
    // Invalid counts drop the whole config without setting m_error.
    if (!c || !CheckCounts(config).isEmpty())
        return;
    const ControllerConfig before = c->Device().Config();
    c->Device().SetConfig(config);
    c->OnFaultsChanged();
    // Only a change of address or TCP port of a network controller, before Stop, calls Move.
    if (c->Kind() == ControllerKind::Network && !m_stopped &&
        (before.address != config.address || before.tcpPort != config.tcpPort))
        Move(*c);
    Wake();
}

void CSimulator::SetFaults(int index, const ControllerFaults& faults)
{
    std::lock_guard lock(m_mutex);
    if (CSimController* c = At(index)) {
        // Only the faults are replaced, so the address stays and no Move is needed.
        ControllerConfig config = c->Device().Config();
        config.faults = faults;
        c->Device().SetConfig(config);
        c->OnFaultsChanged();
        Wake();
    }
}

ControllerState CSimulator::State(int index) const
{
    return Read(index, [](const CSimController& c) { return c.Device().State(); });
}

void CSimulator::SetState(int index, const ControllerState& state)
{
    std::lock_guard lock(m_mutex);
    if (CSimController* c = At(index))
        c->Device().SetState(state);
}

void CSimulator::QueueDeviceMessage(int index, const DeviceMessage& message)
{
    std::lock_guard lock(m_mutex);
    if (CSimController* c = At(index))
        c->Device().QueueMessage(message);
}

QList<QByteArray> CSimulator::ReceivedLines(int index) const
{
    return Read(index, [](const CSimController& c) { return c.ReceivedLines(); });
}

QByteArray CSimulator::ReceivedBytes(int index) const
{
    return Read(index, [](const CSimController& c) { return c.ReceivedBytes(); });
}

QList<QByteArray> CSimulator::ReceivedFirmware(int index) const
{
    return Read(index, [](const CSimController& c) { return c.ReceivedFirmware(); });
}

BootloaderState CSimulator::Bootloader(int index) const
{
    return Read(index, [](const CSimController& c) { return c.Bootloader(); });
}

QList<ReceivedDatagram> CSimulator::ReceivedDatagrams() const
{
    std::lock_guard lock(m_mutex);
    return m_datagrams;
}

QList<SentDatagram> CSimulator::SentDatagrams() const
{
    std::lock_guard lock(m_mutex);
    return m_sentDatagrams;
}

void CSimulator::ClearReceived()
{
    std::lock_guard lock(m_mutex);
    for (auto& c : m_controllers)
        c->ClearReceived();
    m_datagrams.clear();
}

int CSimulator::OpenConnections(int index) const
{
    return Read(index, [](const CSimController& c) { return c.OpenConnections(); });
}

qint64 CSimulator::UnsentAnswerBytes(int index) const
{
    return Read(index, [](const CSimController& c) { return c.UnsentAnswerBytes(); });
}

int CSimulator::AcceptedConnections(int index) const
{
    return Read(index, [](const CSimController& c) { return c.AcceptedConnections(); });
}

void CSimulator::DropConnections(int index)
{
    std::lock_guard lock(m_mutex);
    CSimController* c = At(index);
    // A serial controller's terminal session is left alone.
    if (c && c->Kind() == ControllerKind::Network)
        c->Sessions().clear();
}

void CSimulator::AnswerAsIfFrom(int index, const QByteArray& request, const QString& address, quint16 port)
{
    std::lock_guard lock(m_mutex);
    CSimController* c = At(index);
    const std::optional<quint32> destination = ParseIPv4(address);
    if (!c || c->Kind() != ControllerKind::Network || !destination || m_stopped)
        return;
    // The request is answered as if it had arrived now from that address and port.
    Answer(*c, request, *destination, port, Clock::now());
    Wake();
}

void CSimulator::HangUp(int index)
{
    std::lock_guard lock(m_mutex);
    CSimController* c = At(index);
    if (!c || c->Kind() != ControllerKind::Serial || m_stopped)
        return;
    // A failure leaves its message in m_error.
    c->ReplaceTerminal(&m_error);
    Wake();
}

bool CSimulator::WaitUntil(const std::function<bool()>& condition, int timeoutMs) const
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        std::unique_lock lock(m_mutex);
        // Each wait lasts at most 20 ms, so a condition that changes without m_served being
        // notified is still checked again. The condition runs without the lock, since it may take
        // the lock itself, as ReceivedLines does.
        m_served.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(20)));
    }
}

bool CSimulator::WaitForLine(int index, const QByteArray& line, int timeoutMs) const
{
    // The line must match exactly, including its '\r'.
    return WaitUntil([&] { return ReceivedLines(index).contains(line); }, timeoutMs);
}

} // namespace lucor::sim
