#include "platform/ThreadEnd.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

namespace lucor {

namespace {

// A thread's end handlers take a few milliseconds at most.
constexpr long POLL_MICROSECONDS = 100;

// Until the kernel has released the thread, a signal 0 still finds it.
bool ThreadRuns(long threadId)
{
    return syscall(SYS_tgkill, static_cast<long>(getpid()), threadId, 0L) == 0 || errno != ESRCH;
}

} // namespace

long CurrentThreadId()
{
    return static_cast<long>(syscall(SYS_gettid));
}

bool WaitForThreadEnd(long threadId, long timeoutMs)
{
    if (threadId <= 0)
        return true;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ThreadRuns(threadId)) {
        if (Clock::now() >= deadline)
            return false;
        timespec pause{0, POLL_MICROSECONDS * 1000L};
        nanosleep(&pause, nullptr);
    }
    return true;
}

} // namespace lucor
