#pragma once

// A limit on the size of the files the process writes, for as long as the
// object lives: a write past it fails as on a full disk (the limit binds
// root as well). The signal such a write raises is ignored meanwhile.
#include <csignal>
#include <sys/resource.h>

namespace lucor::test {

class CFileSizeLimit
{
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        m_set = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        if (!m_set)
            return;
        m_previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_saved;
        small.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~CFileSizeLimit()
    {
        if (m_set)
            setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previous);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

    bool IsSet() const { return m_set; }

private:
    struct rlimit m_saved = {};
    void (*m_previous)(int) = SIG_DFL;
    bool m_set = false;
};

} // namespace lucor::test
