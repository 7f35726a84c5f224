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

} // namespace lucor::sim
