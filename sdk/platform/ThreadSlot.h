#pragma once

namespace lucor {

// One pointer per thread. When a thread ends with a value set, onThreadEnd
// (when given) is called with it on that thread.
class CThreadSlot
{
public:
    explicit CThreadSlot(void (*onThreadEnd)(void*) = nullptr);
    ~CThreadSlot();
    CThreadSlot(const CThreadSlot&) = delete;
    CThreadSlot& operator=(const CThreadSlot&) = delete;

    bool IsValid() const { return m_valid; }
    void* Get() const;
    void Set(void* value);

private:
    unsigned m_key = 0;
    bool m_valid = false;
};

} // namespace lucor
