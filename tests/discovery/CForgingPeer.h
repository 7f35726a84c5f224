#pragma once

// A peer on the controllers' port that answers every search request with
// identification replies of network controllers that do not exist, under
// MACs no earlier round used: as a peer forging replies would. Inside the
// private network namespace only, where nothing else holds that port.
#include "simulator/CDevice.h"
#include "simulator/SimConfig.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace lucor::test {

class CForgingPeer
{
public:
    // perRequest: the controllers that answer each request of a round.
    explicit CForgingPeer(int perRequest) : m_perRequest(perRequest)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        const timeval poll{0, 20000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &poll, sizeof poll);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(kControllerPort);
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
        sim::ControllerConfig config = sim::DefaultNetworkConfig(0);
        config.mac = kMacMark;
        config.name = kNameMark;
        m_template = sim::CDevice(config).Identification().join('\r');
        NextRound();
        m_thread = std::thread([this] { Serve(); });
    }
    ~CForgingPeer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    CForgingPeer(const CForgingPeer&) = delete;
    CForgingPeer& operator=(const CForgingPeer&) = delete;

    bool IsBound() const { return m_bound; }

    // The MAC text (12 hexadecimal digits) and name of forged controller n
    // of a round.
    static QString Mac(int round, int n)
    {
        return QString("0E%1%2").arg(round, 4, 16, QChar('0')).arg(n, 6, 16, QChar('0')).toUpper();
    }
    static QString Name(int round, int n) { return QString("Forged %1.%2").arg(round).arg(n); }

    // From now on the requests are answered under the MACs of a new round.
    void NextRound()
    {
        std::vector<QByteArray> replies;
        const int round = m_round + 1;
        for (int n = 0; n < m_perRequest; ++n) {
            QByteArray reply = m_template;
            reply.replace(kMacMark, Mac(round, n).toLatin1());
            reply.replace(kNameMark, Name(round, n).toLatin1());
            replies.push_back(reply);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies = std::move(replies);
        m_round = round;
    }
    int Round() const { return m_round; }

private:
    static constexpr quint16 kControllerPort = 30311;
    static constexpr const char* kMacMark = "@@@@@@@@@@@@";
    static constexpr const char* kNameMark = "@name@";

    void Serve()
    {
        char buffer[2048];
        while (!m_stop) {
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            const ssize_t got = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (got <= 0 || QByteArray(buffer, static_cast<int>(got)) != "Norvake#D")
                continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const QByteArray& reply : m_replies)
                ::sendto(m_fd, reply.constData(), static_cast<size_t>(reply.size()), 0,
                         reinterpret_cast<const sockaddr*>(&from), fromSize);
        }
    }

    const int m_perRequest;
    int m_fd = -1;
    bool m_bound = false;
    QByteArray m_template;
    std::mutex m_mutex;
    std::vector<QByteArray> m_replies;
    std::atomic<int> m_round{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace lucor::test
