/*
 * Reads a batch of pending datagrams straight into caller buffers with recvmmsg, and records each
 * one's length, truncation flag and sender. The loop keeps calling while every asked datagram
 * arrived and slots remain, and stops on an empty queue or an error.
 */
#include "platform/DatagramRead.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace lucor {

namespace {

// Datagrams taken by one system call at most.
constexpr int MAX_PER_CALL = 64;

// Only IPv4 and mapped IPv4 senders give an address; other IPv6 senders leave it 0 but still set
// the port.
void TakeSender(const sockaddr_storage& sender, DatagramSlot& slot)
{
    if (sender.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(sender);
        slot.senderAddress = ntohl(v4.sin_addr.s_addr);
        slot.senderPort = ntohs(v4.sin_port);
    } else if (sender.ss_family == AF_INET6) {
        // A dual-stack socket names IPv4 senders in the mapped form.
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(sender);
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
            quint32 address = 0;
            // The last 4 bytes of a mapped address hold the IPv4 address in network order.
            std::memcpy(&address, v6.sin6_addr.s6_addr + 12, sizeof(address));
            slot.senderAddress = ntohl(address);
        }
        slot.senderPort = ntohs(v6.sin6_port);
    }
}

} // namespace

int ReadPendingDatagrams(qintptr descriptor, DatagramSlot* slots, int count)
{
    if (descriptor < 0)
        return 0;
    int read = 0;
    while (read < count) {
        // For example 150 slots are read as 64, 64 and 22.
        const int asked = count - read < MAX_PER_CALL ? count - read : MAX_PER_CALL;
        std::array<mmsghdr, MAX_PER_CALL> messages{};
        std::array<iovec, MAX_PER_CALL> buffers{};
        std::array<sockaddr_storage, MAX_PER_CALL> senders{};
        for (int i = 0; i < asked; ++i) {
            buffers[i] = {slots[read + i].bytes, static_cast<size_t>(slots[read + i].capacity)};
            messages[i].msg_hdr.msg_iov = &buffers[i];
            messages[i].msg_hdr.msg_iovlen = 1;
            messages[i].msg_hdr.msg_name = &senders[i];
            // Reset on each pass because the call shortens it to the sender's actual address size.
            messages[i].msg_hdr.msg_namelen = sizeof(sockaddr_storage);
        }
        const int got = ::recvmmsg(static_cast<int>(descriptor), messages.data(), static_cast<unsigned>(asked),
                                   MSG_DONTWAIT, nullptr);
        // A signal before any datagram arrived is retried.
        if (got < 0 && errno == EINTR)
            continue;
        // An empty queue or an error ends the read; datagrams already read are kept.
        if (got <= 0)
            break;
        for (int i = 0; i < got; ++i) {
            DatagramSlot& slot = slots[read + i];
            slot.size = static_cast<int>(messages[i].msg_len);
            slot.cut = (messages[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
            // Cleared first so that senders of other kinds report 0.
            slot.senderAddress = 0;
            slot.senderPort = 0;
            TakeSender(senders[i], slot);
        }
        read += got;
        // Fewer than asked means the queue is drained.
        if (got < asked)
            break;
    }
    return read;
}

} // namespace lucor
