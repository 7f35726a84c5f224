/*
 * Runs a far-end peer on its own thread that writes m_chunk to one byte stream again and again:
 * either connections it accepts after Listen, or a descriptor handed in through Serve. Run loops
 * until m_stop is set. When no stream is open it accepts one; otherwise it calls Pump for one poll
 * pass. Stop, which the destructor also calls, joins that thread before closing any descriptor.
 */
#include "CFloodingPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace lucor::test {

namespace {

// Poll wait in milliseconds; it also bounds how long Run takes to notice m_stop.
constexpr int kPollMs = 10;

void SetNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

CFloodingPeer::CFloodingPeer(Start start, const QByteArray& chunk) : m_start(start), m_chunk(chunk)
{
}

CFloodingPeer::~CFloodingPeer()
{
    Stop();
}

bool CFloodingPeer::Listen(const QString& address, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &local.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return false;
    }
    m_listener = fd;
    // The thread starts only once m_listener is set, so Run never polls -1.
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CFloodingPeer::Serve(int fd)
{
    SetNonBlocking(fd);
    m_stream = fd;
    // The caller keeps fd, so neither Run nor Stop closes it.
    m_ownsStream = false;
    m_flooding = m_start == Start::AtOnce;
    m_thread = std::thread([this] { Run(); });
}

void CFloodingPeer::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    // Joining first means the thread never touches a descriptor closed under it.
    if (m_stream >= 0 && m_ownsStream)
        ::close(m_stream);
    m_stream = -1;
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

void CFloodingPeer::Run()
{
    while (!m_stop) {
        if (m_stream < 0) {
            pollfd incoming{m_listener, POLLIN, 0};
            if (::poll(&incoming, 1, kPollMs) <= 0)
                continue;
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            m_stream = fd;
            m_ownsStream = true;
            m_flooding = m_start == Start::AtOnce;
            m_pending.clear();
            m_received.clear();
        }
        // For a served fd, false is ignored and the same fd is polled again until Stop.
        if (!Pump(m_stream) && m_ownsStream) {
            ::close(m_stream);
            m_stream = -1;
        }
    }
}

bool CFloodingPeer::Pump(int fd)
{
    pollfd stream{fd, static_cast<short>(POLLIN | (m_flooding ? POLLOUT : 0)), 0};
    if (::poll(&stream, 1, kPollMs) < 0)
        return errno == EINTR;
    if (stream.revents & POLLIN) {
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
            return false;
        // Bytes are kept only while waiting for the handshake, so "+" and "\r" arriving in two
        // reads still match.
        if (got > 0 && !m_flooding) {
            m_received.append(buffer, static_cast<int>(got));
            if (m_received.contains("+\r")) {
                m_flooding = true;
                m_pending = "+\r";
            }
        }
    }
    // An owned connection returns false and is closed, and Run accepts again; a served line
    // returns true and retries after the sleep.
    if ((stream.revents & (POLLERR | POLLHUP)) && !(stream.revents & POLLIN)) {
        // A line whose other end is closed: wait for it to be opened again.
        ::usleep(kPollMs * 1000);
        return !m_ownsStream;
    }
    if (m_flooding && (stream.revents & POLLOUT)) {
        // A new chunk starts only after the previous bytes have all gone, so a partial send
        // resumes where it stopped.
        if (m_pending.isEmpty())
            m_pending = m_chunk;
        // A socket whose peer is gone must not raise SIGPIPE.
        const ssize_t sent =
            m_ownsStream ? ::send(fd, m_pending.constData(), static_cast<size_t>(m_pending.size()), MSG_NOSIGNAL)
                         : ::write(fd, m_pending.constData(), static_cast<size_t>(m_pending.size()));
        if (sent > 0) {
            m_sent += sent;
            m_pending.remove(0, static_cast<int>(sent));
        } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
    }
    return true;
}

} // namespace lucor::test
