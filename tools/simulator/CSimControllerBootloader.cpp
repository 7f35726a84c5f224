// A network controller's bootloader on UDP 16388 of its own address, and
// the restarts between the application and the bootloader.
#include "simulator/CSimController.h"

#include "simulator/CSimulator.h"
#include "simulator/UdpSockets.h"
#include "simulator/Wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lucor::sim {

// The swap hands over the stored error and leaves m_error empty, so each error is reported once.
QString CSimController::TakeError()
{
    QString error;
    error.swap(m_error);
    return error;
}

void CSimController::EnterBootloader()
{
    // Both kinds enter bootloader mode. Only a network controller swaps its TCP listener, and its
    // connections with it, for the UDP socket.
    m_bootloader.Enter();
    if (m_kind != ControllerKind::Network)
        return;
    CloseListener();
    OpenBootloaderSocket();
}

void CSimController::OpenBootloaderSocket()
{
    // An open socket is kept, along with its queued replies.
    if (m_bootloaderFd >= 0)
        return;
    const std::optional<quint32> address = ParseIPv4(m_device.Config().address);
    if (!address) {
        m_error = QString("not an IPv4 address: %1").arg(m_device.Config().address);
        return;
    }
    // A bind failure leaves its message in m_error for TakeError.
    m_bootloaderFd = BoundUdpSocket(*address, CSimulator::kBootloaderPort, &m_error);
}

void CSimController::CloseBootloaderSocket()
{
    if (m_bootloaderFd >= 0)
        ::close(m_bootloaderFd);
    m_bootloaderFd = -1;
    // Queued replies go with the socket, since SendDueBootloaderReplies sends nothing without it.
    m_bootloaderReplies.clear();
}

void CSimController::ServeBootloader(Clock::time_point now)
{
    char buffer[65536];
    // Reads every waiting packet. Any error other than EINTR, EAGAIN included, ends the loop.
    while (m_bootloaderFd >= 0) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t got =
            ::recvfrom(m_bootloaderFd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        const ControllerConfig& config = m_device.Config();
        if (const std::optional<QByteArray> reply = m_bootloader.OnPacket(QByteArray(buffer, int(got)), config, now)) {
            // The reply is queued for the sender's address and port after replyDelayMs, not sent
            // here.
            m_bootloaderReplies.push_back({now + std::chrono::milliseconds(std::max(0, config.faults.replyDelayMs)),
                                           ntohl(from.sin_addr.s_addr), ntohs(from.sin_port), *reply});
        }
    }
    // Sending comes before the close check, so a final reply can leave on the same pass that stops
    // the bootloader.
    SendDueBootloaderReplies(now);
    // The socket goes once the bootloader has stopped and its last reply has left.
    if (m_bootloader.CurrentMode() != CBootloader::Mode::Bootloader && m_bootloaderReplies.empty())
        CloseBootloaderSocket();
    // Once the restart completes, a network controller reopens its TCP listener on the same
    // address and port. A failure is kept for TakeError.
    if (m_bootloader.FinishRestart(now) && m_kind == ControllerKind::Network) {
        QString error;
        if (!OpenListener(&error))
            m_error = error;
    }
}

// The bootloader's own socket, or one that the faults ask for: another port
// of the controller's address, or another address.
int CSimController::ReplySocket(bool* temporary) const
{
    const ControllerFaults& faults = m_device.Config().faults;
    *temporary = false;
    QString error;
    // repliesFromAddress wins over repliesFromOtherPort. Port 0 lets the system pick a free port.
    if (!faults.repliesFromAddress.isEmpty()) {
        *temporary = true;
        const std::optional<quint32> address = ParseIPv4(faults.repliesFromAddress);
        // An unparsable address gives -1. SendDueBootloaderReplies then drops the reply unsent.
        return address ? BoundUdpSocket(*address, CSimulator::kBootloaderPort, &error) : -1;
    }
    if (faults.repliesFromOtherPort) {
        *temporary = true;
        const std::optional<quint32> address = ParseIPv4(m_device.Config().address);
        return address ? BoundUdpSocket(*address, 0, &error) : -1;
    }
    return m_bootloaderFd;
}

void CSimController::SendDueBootloaderReplies(Clock::time_point now)
{
    // Replies leave in queue order, and the loop stops at the first one not yet due.
    while (m_bootloaderFd >= 0 && !m_bootloaderReplies.empty() && m_bootloaderReplies.front().due <= now) {
        const BootloaderReply& reply = m_bootloaderReplies.front();
        bool temporary = false;
        const int fd = ReplySocket(&temporary);
        if (fd >= 0) {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(reply.port);
            to.sin_addr.s_addr = htonl(reply.address);
            const ssize_t sent = ::sendto(fd, reply.bytes.constData(), size_t(reply.bytes.size()), 0,
                                          reinterpret_cast<sockaddr*>(&to), sizeof to);
            // Only a full send buffer keeps the reply for the next pass. Any other send error
            // drops it like a sent one.
            const bool busy = sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            if (temporary)
                ::close(fd);
            if (busy)
                return; // tried again on the next pass
        }
        m_bootloaderReplies.pop_front();
    }
}

} // namespace lucor::sim
