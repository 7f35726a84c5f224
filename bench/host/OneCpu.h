#pragma once

// Every thread of the process on the CPU the caller runs on, for as long as
// the object lives; each thread gets back the CPUs it had. Threads started
// meanwhile inherit the one CPU: end them first.
#include <sys/types.h>

#include <sched.h>

#include <vector>

namespace lucor::bench {

class COneCpu
{
public:
    COneCpu();
    ~COneCpu();
    COneCpu(const COneCpu&) = delete;
    COneCpu& operator=(const COneCpu&) = delete;

    // False when a thread could not be moved (the measure is then not the
    // one asked for).
    bool Holds() const { return m_holds; }

private:
    struct Kept
    {
        pid_t thread;
        cpu_set_t cpus;
    };
    std::vector<Kept> m_kept;
    bool m_holds = true;
};

} // namespace lucor::bench
