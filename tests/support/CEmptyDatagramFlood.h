#pragma once

// A peer that sends empty datagrams without pause, from several threads at
// once so that it outruns any reader, until it is stopped or its longest
// time has passed. Inside the private network namespace only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace lucor::test {

class CEmptyDatagramFlood
{
public:
    CEmptyDatagramFlood(const std::string& from, const std::string& to, uint16_t port,
                        std::chrono::milliseconds longest, int threads = 3)
    {
        const auto end = std::chrono::steady_clock::now() + longest;
        for (int n = 0; n < threads; ++n)
            m_senders.emplace_back([=] { Send(from, to, port, end); });
    }
    CEmptyDatagramFlood(const CEmptyDatagramFlood&) = delete;
    CEmptyDatagramFlood& operator=(const CEmptyDatagramFlood&) = delete;
    ~CEmptyDatagramFlood() { Stop(); }

    void Stop()
    {
        m_stop = true;
        for (std::thread& sender : m_senders) {
            if (sender.joinable())
                sender.join();
        }
    }

    // Datagrams the system took from the senders so far.
    long Sent() const { return m_sent; }

private:
    void Send(const std::string& from, const std::string& to, uint16_t port,
              std::chrono::steady_clock::time_point end)
    {
        const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (descriptor < 0)
            return;
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &source.sin_addr);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        inet_pton(AF_INET, to.c_str(), &target.sin_addr);
        if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&source), sizeof(source)) == 0) {
            while (!m_stop && std::chrono::steady_clock::now() < end) {
                for (int n = 0; n < 256; ++n) {
                    if (::sendto(descriptor, nullptr, 0, 0, reinterpret_cast<const sockaddr*>(&target),
                                 sizeof(target)) == 0)
                        ++m_sent;
                }
            }
        }
        ::close(descriptor);
    }

    std::atomic<bool> m_stop{false};
    std::atomic<long> m_sent{0};
    std::vector<std::thread> m_senders;
};

} // namespace lucor::test
