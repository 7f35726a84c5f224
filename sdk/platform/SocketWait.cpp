/*
 * Polls the non-negative descriptors for input against one fixed deadline, so a signal restarts
 * the poll with only the time still left. An empty list, a time-out or a poll error gives false.
 */
#include "platform/SocketWait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace lucor {

bool WaitUntilReadable(const std::vector<qintptr>& descriptors, int milliseconds)
{
    std::vector<pollfd> watched;
    for (qintptr descriptor : descriptors) {
        if (descriptor >= 0)
            watched.push_back({static_cast<int>(descriptor), POLLIN, 0});
    }
    if (watched.empty())
        return false;
    // A signal does not end the wait early, nor make it longer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Rounded up, so a remainder of 0.3 ms waits 1 ms rather than 0 and does not spin; a
        // deadline already past, as with a negative milliseconds, polls with 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int ready = ::poll(watched.data(), static_cast<nfds_t>(watched.size()),
                                 static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        if (ready >= 0 || errno != EINTR)
            return ready > 0;
    }
}

} // namespace lucor
