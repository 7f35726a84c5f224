#include "simulator/UdpSockets.h"

#include "simulator/Wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lucor::sim {

int BoundUdpSocket(quint32 address, quint16 port, QString* error)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QString("UDP socket: %1").arg(std::strerror(errno));
        return -1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(address);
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
    char buffer[65536];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    sockaddr_in from{};
    iovec data{buffer, sizeof buffer};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = -1;
    do {
        got = ::recvmsg(fd, &message, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return false;
    datagram->sender = ntohl(from.sin_addr.s_addr);
    datagram->senderPort = ntohs(from.sin_port);
    datagram->destination = INADDR_BROADCAST;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            datagram->destination = ntohl(info.ipi_addr.s_addr);
        }
    }
    datagram->bytes = QByteArray(buffer, int(got));
    return true;
}

ssize_t SendDatagramFrom(int fd, quint32 source, quint32 address, quint16 port, const QByteArray& bytes)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    iovec data{const_cast<char*>(bytes.constData()), size_t(bytes.size())};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = &to;
    message.msg_namelen = sizeof to;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = htonl(source);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    return ::sendmsg(fd, &message, 0);
}

} // namespace lucor::sim
