// The simulator's thread: one poll over the wake-up event, the shared UDP
// socket, every TCP listener, bootloader socket and stream.
#include "simulator/CSimController.h"
#include "simulator/CSimulator.h"

#include "simulator/Wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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
    char buffer[65536];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t got =
            ::recvfrom(m_udpFd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        const QByteArray bytes(buffer, int(got));
        const quint32 address = ntohl(from.sin_addr.s_addr);
        const quint16 port = ntohs(from.sin_port);
        m_datagrams.append({IPv4Text(address), port, bytes});
        // One socket answers for every network controller: each that takes
        // the command sends its own answer.
        for (auto& c : m_controllers) {
            if (c->Kind() != ControllerKind::Network)
                continue;
            bool moved = false;
            const QList<QByteArray> answers = c->AnswerDatagram(bytes, &moved);
            const auto due = now + std::chrono::milliseconds(std::max(0, c->Device().Config().faults.replyDelayMs));
            for (const QByteArray& answer : answers)
                m_outgoing.push_back({due, address, port, answer});
            if (moved)
                Move(*c);
        }
    }
}

void CSimulator::SendDueDatagrams(Clock::time_point now)
{
    for (auto it = m_outgoing.begin(); it != m_outgoing.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(it->port);
        to.sin_addr.s_addr = htonl(it->address);
        const ssize_t sent = ::sendto(m_udpFd, it->bytes.constData(), size_t(it->bytes.size()), 0,
                                      reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // tried again on the next pass
        it = m_outgoing.erase(it);
    }
}

void CSimulator::Move(CSimController& controller)
{
    QString error;
    if (!controller.OpenListener(&error))
        m_error = error;
}

} // namespace lucor::sim
