#pragma once

// A peer that sends datagrams (empty ones unless told the bytes) without
// pause, or at a rate of so many a second in all, from several threads at
// once so that it outruns any reader, until it is stopped or its longest
// time has passed. Numbered, each datagram starts with its sender's index
// and its number from that sender, "<sender>:<number>:", so that a reader's
// order can be checked. Inside the private network namespace only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lucor::test {

class CDatagramFlood
{
public:
    CDatagramFlood(const std::string& from, const std::string& to, uint16_t port,
                   std::chrono::milliseconds longest, int threads = 3, std::string bytes = {}, long perSecond = 0,
                   bool numbered = false)
        : m_bytes(std::move(bytes)), m_numbered(numbered)
    {
        const auto end = std::chrono::steady_clock::now() + longest;
        const double eachPerSecond = static_cast<double>(perSecond) / threads;
        for (int n = 0; n < threads; ++n)
            m_senders.emplace_back([=] { Send(n, from, to, port, end, eachPerSecond); });
    }
    CDatagramFlood(const CDatagramFlood&) = delete;
    CDatagramFlood& operator=(const CDatagramFlood&) = delete;
    ~CDatagramFlood() { Stop(); }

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
    void Send(int sender, const std::string& from, const std::string& to, uint16_t port,
              std::chrono::steady_clock::time_point end, double perSecond)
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
        // Many datagrams a call, so that the senders outrun a reader that
        // takes one a call.
        std::vector<mmsghdr> batch(256);
        std::vector<std::string> texts(batch.size(), m_bytes);
        std::vector<iovec> bytes(batch.size());
        long next = 0; // the number of the batch's first datagram
        const auto fill = [&] {
            for (size_t k = 0; k < batch.size(); ++k) {
                if (m_numbered)
                    texts[k] =
                        std::to_string(sender) + ":" + std::to_string(next + static_cast<long>(k)) + ":" + m_bytes;
                bytes[k] = iovec{texts[k].data(), texts[k].size()};
                batch[k].msg_hdr.msg_iov = &bytes[k];
                batch[k].msg_hdr.msg_iovlen = 1;
            }
        };
        fill();
        if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&source), sizeof(source)) == 0 &&
            ::connect(descriptor, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0) {
            const auto start = std::chrono::steady_clock::now();
            long sentHere = 0;
            while (!m_stop && std::chrono::steady_clock::now() < end) {
                const int sent = ::sendmmsg(descriptor, batch.data(), static_cast<unsigned>(batch.size()), 0);
                if (sent > 0) {
                    m_sent += sent;
                    sentHere += sent;
                    // What the system did not take goes again under the same numbers.
                    if (m_numbered) {
                        next += sent;
                        fill();
                    }
                }
                if (perSecond > 0)
                    std::this_thread::sleep_until(
                        start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(sentHere / perSecond)));
            }
        }
        ::close(descriptor);
    }

    const std::string m_bytes;
    const bool m_numbered;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_sent{0};
    std::vector<std::thread> m_senders;
};

} // namespace lucor::test
