/*
 * Opens UDP sockets and moves datagrams with recvmsg and sendmsg carrying IP_PKTINFO control data.
 * This lets one socket bound to the any-address learn each datagram's destination and arrival
 * interface, and pick the source address of each answer. PacketMessage ties a msghdr to its own
 * peer address, buffer descriptor and control buffer. ReceiveDatagram and SendDatagramFrom both
 * build one on the stack for a single call. A socket from SharedUdpSocket is needed for the packet
 * information; without it ReceiveDatagram reports a broadcast destination and interface 0.
 */
#include "simulator/UdpSockets.h"

#include "simulator/Wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lucor::sim {

namespace {

// A datagram's header for recvmsg and sendmsg: its peer, its one buffer and
// room for its packet information.
struct PacketMessage
{
    sockaddr_in peer{};
    iovec data{};
    // Aligned for cmsghdr so that CMSG_FIRSTHDR can point into it; CMSG_SPACE makes room for
    // exactly one in_pktinfo.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr header{};

    // The bytes are not owned, so they must outlive the message.
    PacketMessage(void* bytes, size_t size)
    {
        data = {bytes, size};
        header.msg_name = &peer;
        header.msg_namelen = sizeof peer;
        header.msg_iov = &data;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
    }
    // A copy would keep a header that points at the members of the object it was copied from.
    PacketMessage(const PacketMessage&) = delete;
    PacketMessage& operator=(const PacketMessage&) = delete;
};

} // namespace

int BoundUdpSocket(quint32 address, quint16 port, QString* error)
{
    // Non-blocking, so recvmsg on an empty socket fails at once and ReceiveDatagram returns false.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QString("UDP socket: %1").arg(std::strerror(errno));
        return -1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(address);
    // On a failed bind the descriptor is closed before -1 is returned.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        *error = QString("UDP %1:%2: %3").arg(IPv4Text(address)).arg(port).arg(std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

int SharedUdpSocket(quint16 port, QString* error)
{
    const int fd = BoundUdpSocket(INADDR_ANY, port, error);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // Unlike the two optional settings, packet information is required: without it neither
    // destinations nor source addresses can be handled.
    if (::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) {
        *error = QString("UDP %1 packet information: %2").arg(port).arg(std::strerror(errno));
        ::close(fd);
        return -1;
    }
    // Without it (it needs the namespace's network administration) answers
    // from an address that is not local cannot leave; the others still do.
    ::setsockopt(fd, IPPROTO_IP, IP_TRANSPARENT, &on, sizeof on);
    return fd;
}

bool ReceiveDatagram(int fd, IncomingDatagram* datagram)
{
    // 65536 bytes exceed the largest IPv4 UDP payload, so no datagram is cut.
    char buffer[65536];
    PacketMessage message(buffer, sizeof buffer);
    ssize_t got = -1;
    do {
        got = ::recvmsg(fd, &message.header, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return false;
    datagram->sender = ntohl(message.peer.sin_addr.s_addr);
    datagram->senderPort = ntohs(message.peer.sin_port);
    // Defaults in case no packet information arrives with the datagram.
    datagram->destination = INADDR_BROADCAST;
    datagram->interfaceIndex = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message.header); c; c = CMSG_NXTHDR(&message.header, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            datagram->destination = ntohl(info.ipi_addr.s_addr);
            datagram->interfaceIndex = info.ipi_ifindex;
        }
    }
    // Copies only the bytes received.
    datagram->bytes = QByteArray(buffer, int(got));
    return true;
}

ssize_t SendDatagramFrom(int fd, quint32 source, quint32 address, quint16 port, const QByteArray& bytes)
{
    // iovec takes a non-const pointer; sendmsg only reads through it.
    PacketMessage message(const_cast<char*>(bytes.constData()), size_t(bytes.size()));
    message.peer.sin_family = AF_INET;
    message.peer.sin_port = htons(port);
    message.peer.sin_addr.s_addr = htonl(address);
    // The control buffer holds one in_pktinfo, so CMSG_FIRSTHDR is not null here.
    cmsghdr* c = CMSG_FIRSTHDR(&message.header);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    // ipi_spec_dst picks the source address, and ipi_ifindex 0 leaves the choice of interface to
    // routing. A non-local source needs the IP_TRANSPARENT set in SharedUdpSocket.
    info.ipi_spec_dst.s_addr = htonl(source);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    return ::sendmsg(fd, &message.header, 0);
}

} // namespace lucor::sim
