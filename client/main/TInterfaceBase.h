#pragma once

namespace lucor {

// One library handle held by value. The library owns the object behind it,
// so copies share the pointer and nothing is ever freed here; a default-made
// handle stands for no object.
template <typename Tag, typename Pointer = void*> class TInterfaceBase
{
public:
    TInterfaceBase() = default;
    explicit TInterfaceBase(Pointer handle) : m_handle(handle) {}

    Pointer Handle() const { return m_handle; }
    bool IsNull() const { return m_handle == nullptr; }

    friend bool operator==(const TInterfaceBase& a, const TInterfaceBase& b) { return a.m_handle == b.m_handle; }
    friend bool operator!=(const TInterfaceBase& a, const TInterfaceBase& b) { return a.m_handle != b.m_handle; }

protected:
    Pointer m_handle = nullptr;
};

} // namespace lucor
