// The simulator's thread: one poll over the wake-up event, the controllers'
// shared UDP socket, every TCP listener, bootloader socket and stream.
#include "simulator/CSimController.h"
#include "simulator/CSimulator.h"

#include "simulator/LocalNetworks.h"
#include "simulator/UdpSockets.h"
#include "simulator/Wire.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace lucor::sim {

namespace {

constexpr int kLongestPollMs = 100;

} // namespace

int CSimulator::PollTimeoutMs(Clock::time_point now) const
{
    std::optional<Clock::time_point> due;
    auto earlier = [&](std::optional<Clock::time_point> t) {
        if (t && (!due || *t < *due))
            due = t;
    };
    for (const OutgoingDatagram& datagram : m_outgoing)
        earlier(datagram.due);
    for (const auto& c : m_controllers)
        earlier(c->NextDue());
    if (!due)
        return kLongestPollMs;
    if (*due <= now)
        return 0;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
    return int(std::min<qint64>(wait, kLongestPollMs));
}

void CSimulator::Loop()
{
    std::vector<pollfd> fds;
    while (!m_stopping) {
        int timeoutMs = 0;
        {
            std::lock_guard lock(m_mutex);
            const Clock::time_point now = Clock::now();
            fds.clear();
            fds.push_back({m_wakeFd, POLLIN, 0});
            if (m_udpFd >= 0)
                fds.push_back({m_udpFd, POLLIN, 0});
            for (const auto& c : m_controllers) {
                if (c->ListenFd() >= 0)
                    fds.push_back({c->ListenFd(), POLLIN, 0});
                if (c->BootloaderFd() >= 0)
                    fds.push_back({c->BootloaderFd(), POLLIN, 0});
                for (const auto& session : c->Sessions())
                    fds.push_back({session->Fd(), short(POLLIN | (session->WantsWrite(now) ? POLLOUT : 0)), 0});
            }
            timeoutMs = PollTimeoutMs(now);
        }
        ::poll(fds.data(), nfds_t(fds.size()), timeoutMs);
        uint64_t wakeups = 0;
        [[maybe_unused]] const ssize_t got = ::read(m_wakeFd, &wakeups, sizeof wakeups);

        std::lock_guard lock(m_mutex);
        if (m_stopping)
            break;
        // Every descriptor is non-blocking, so each is simply tried.
        const Clock::time_point now = Clock::now();
        ServeDatagrams(now);
        for (auto& c : m_controllers) {
            c->Accept();
            if (c->ServeStreams(now))
                Move(*c);
            c->ServeBootloader(now);
            if (const QString error = c->TakeError(); !error.isEmpty())
                m_error = error;
        }
        SendDueDatagrams(now);
        m_served.notify_all();
    }
}

void CSimulator::ServeDatagrams(Clock::time_point now)
{
    if (m_udpFd < 0)
        return;
    IncomingDatagram datagram;
    std::optional<std::vector<LocalNetwork>> networks; // read once a pass, when a datagram came
    while (ReceiveDatagram(m_udpFd, &datagram)) {
        m_datagrams.append({IPv4Text(datagram.sender), datagram.senderPort, datagram.bytes, Clock::now(), {}});
        QList<int>& reached = m_datagrams.last().reached;
        if (!networks)
            networks = LocalNetworks();
        // Every controller that the destination reaches sends its own answer,
        // from the address at which the request reached it (an address
        // change is answered from the old address).
        for (int index = 0; index < int(m_controllers.size()); ++index) {
            CSimController* c = m_controllers[size_t(index)].get();
            if (c->Kind() != ControllerKind::Network ||
                !c->Hears(datagram.destination, datagram.interfaceIndex, *networks))
                continue;
            reached.append(index);
            Answer(*c, datagram.bytes, datagram.sender, datagram.senderPort, now);
            // Each answer leaves at once: with hundreds of controllers the
            // first ones would otherwise wait for the last to be made.
            SendDueDatagrams(now);
        }
    }
}

void CSimulator::Answer(CSimController& controller, const QByteArray& request, quint32 address, quint16 port,
                        Clock::time_point now)
{
    const quint32 source = controller.OwnAddress();
    bool moved = false;
    const QList<QByteArray> answers = controller.AnswerDatagram(request, &moved);
    const auto due = now + std::chrono::milliseconds(std::max(0, controller.Device().Config().faults.replyDelayMs));
    for (const QByteArray& answer : answers)
        m_outgoing.push_back({due, source, address, port, answer});
    if (moved)
        Move(controller);
}

void CSimulator::SendDueDatagrams(Clock::time_point now)
{
    for (auto it = m_outgoing.begin(); it != m_outgoing.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        const ssize_t sent = SendDatagramFrom(m_udpFd, it->source, it->address, it->port, it->bytes);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // tried again on the next pass
        if (sent >= 0)
            m_sentDatagrams.append({IPv4Text(it->source), IPv4Text(it->address), it->port, Clock::now()});
        it = m_outgoing.erase(it);
    }
}

// The device keeps the link it was added on: a new address moves no cable.
void CSimulator::Move(CSimController& controller)
{
    QString error;
    if (!controller.OpenListener(&error))
        m_error = error;
}

} // namespace lucor::sim
