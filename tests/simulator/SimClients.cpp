/*
 * Blocking test clients built on raw POSIX descriptors, each wait bounded by a steady-clock
 * deadline. CStreamClient wraps a TCP socket or a terminal; Receive does one poll and one read
 * into m_buffer, and ReadUntil, ReadFor and WaitForClose loop over it until their deadline. Bytes
 * past a marker stay in m_buffer for the next call, so Exchange sequences stay in step.
 * CDatagramClient sends UDP and gathers every datagram with its sender until a quiet deadline.
 */
#include "SimClients.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace lucor::sim::test {

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in SocketAddress(const QString& address, quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    // The address must be dotted IPv4 text; the port goes into network byte order.
    inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr);
    return a;
}

int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at 0 because poll treats a negative timeout as waiting forever.
    return left > 0 ? int(left) : 0;
}

} // namespace

std::unique_ptr<CStreamClient> CStreamClient::ConnectTcp(const QString& address, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in peer = SocketAddress(address, port);
    // On a failed connect the socket is closed so nothing leaks, and the caller gets null.
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<CStreamClient>(new CStreamClient(fd));
}

std::unique_ptr<CStreamClient> CStreamClient::OpenTerminal(const QString& path)
{
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<CStreamClient>(new CStreamClient(fd));
}

CStreamClient::~CStreamClient()
{
    ::close(m_fd);
}

bool CStreamClient::Send(const QByteArray& bytes)
{
    // A short write counts as failure as well.
    return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

bool CStreamClient::Receive(int timeoutMs)
{
    pollfd p{m_fd, POLLIN, 0};
    // Nothing arriving within the time is not the end of the stream, so callers keep waiting until
    // their own deadline.
    if (::poll(&p, 1, timeoutMs) <= 0)
        return true;
    char buffer[65536];
    const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
    // A read of 0 or an error is taken as the peer having closed.
    if (got <= 0)
        return false;
    m_buffer.append(buffer, int(got));
    return true;
}

QByteArray CStreamClient::ReadUntil(const QByteArray& marker, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int found = m_buffer.indexOf(marker);
    // Polling repeats with the time left until the marker shows up or the deadline passes.
    while (found < 0 && RemainingMs(deadline) > 0) {
        if (!Receive(RemainingMs(deadline)))
            break;
        found = m_buffer.indexOf(marker);
    }
    // Example: buffer "A\rB!\rC" with marker "B!\r" is found at 2, so end is 5, "A\rB!\r" is
    // returned and "C" stays buffered; without a match the whole buffer is returned.
    const int end = found < 0 ? m_buffer.size() : found + marker.size();
    const QByteArray taken = m_buffer.left(end);
    m_buffer.remove(0, end);
    return taken;
}

QByteArray CStreamClient::ReadFor(int ms)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    // Reads until the deadline or the end of the stream, then hands over and empties the whole
    // buffer.
    while (RemainingMs(deadline) > 0 && Receive(RemainingMs(deadline))) {
    }
    QByteArray taken;
    taken.swap(m_buffer);
    return taken;
}

bool CStreamClient::WaitForClose(int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (RemainingMs(deadline) > 0) {
        // Data arriving meanwhile is only buffered; the end of the stream returns true.
        if (!Receive(RemainingMs(deadline)))
            return true;
    }
    return false;
}

QList<QByteArray> CStreamClient::Exchange(const QByteArray& command, const QByteArray& endLine, int timeoutMs)
{
    Send(command);
    // The marker is endLine followed by "\r", so reading stops at the first line that ends with
    // endLine.
    return Lines(ReadUntil(endLine + '\r', timeoutMs));
}

QList<QByteArray> CStreamClient::Lines(const QByteArray& bytes)
{
    // Example: "a\rb\r" splits into "a", "b" and an empty rest, which is dropped.
    QList<QByteArray> lines = bytes.split('\r');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

CDatagramClient::CDatagramClient(const QString& localAddress)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    const sockaddr_in local = SocketAddress(localAddress, 0);
    // Port 0 lets the system choose a free port; if binding fails m_fd stays -1, which IsBound
    // reports.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0)
        m_fd = fd;
    else if (fd >= 0)
        ::close(fd);
}

CDatagramClient::~CDatagramClient()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CDatagramClient::Send(const QString& address, quint16 port, const QByteArray& bytes)
{
    const sockaddr_in peer = SocketAddress(address, port);
    return ::sendto(m_fd, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&peer),
                    sizeof peer) == bytes.size();
}

QList<ReceivedDatagram> CDatagramClient::Collect(int ms)
{
    QList<ReceivedDatagram> datagrams;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        // Each wait uses only the time left, so collecting ends at the deadline however many
        // datagrams arrive.
        if (::poll(&p, 1, RemainingMs(deadline)) <= 0)
            return datagrams;
        char buffer[65536];
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t got = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (got < 0)
            return datagrams;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        // Stores the sender's address text, its port in host order, the payload and the arrival
        // time; the last field is default-initialised.
        datagrams.append({QString::fromLatin1(text), ntohs(from.sin_port), QByteArray(buffer, int(got)), Clock::now(), {}});
    }
}

} // namespace lucor::sim::test
