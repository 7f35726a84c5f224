#pragma once

namespace lucor {

// One pointer per thread, without a destructor callback: what it points to
// belongs to whoever set it.
class CThreadSlot
{
public:
    CThreadSlot();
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
