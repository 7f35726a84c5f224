/*
 * Pins each thread listed under /proc/self/task to the caller's current CPU and records its former
 * mask, which the destructor restores. Holds is false if the list cannot be read, or if a move
 * fails for any reason other than the thread having ended.
 */
#include "OneCpu.h"

#include <dirent.h>

#include <cerrno>
#include <cstdlib>

namespace lucor::bench {

COneCpu::COneCpu()
{
    const int cpu = sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    // A failed sched_getcpu falls back to CPU 0.
    CPU_SET(cpu < 0 ? 0 : cpu, &one);
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) {
        m_holds = false;
        return;
    }
    while (const dirent* entry = readdir(tasks)) {
        // The entries "." and ".." parse to 0 and are skipped below.
        const pid_t thread = static_cast<pid_t>(std::atoi(entry->d_name));
        if (thread <= 0)
            continue;
        Kept kept{thread, {}};
        if (sched_getaffinity(thread, sizeof kept.cpus, &kept.cpus) != 0 ||
            sched_setaffinity(thread, sizeof one, &one) != 0) {
            // (a thread that has ended meanwhile runs nowhere)
            if (errno != ESRCH)
                m_holds = false;
            continue;
        }
        m_kept.push_back(kept);
    }
    closedir(tasks);
}

COneCpu::~COneCpu()
{
    for (const Kept& kept : m_kept)
        sched_setaffinity(kept.thread, sizeof kept.cpus, &kept.cpus);
}

} // namespace lucor::bench
