#pragma once

#include <cstddef>

namespace lucor {

// Array slot of an exported function: the block is reused while the element
// count stays the same, so a host's pointer survives a same-size refill.
template <typename T>
class TResultArray
{
public:
    TResultArray() = default;
    ~TResultArray() { Clear(); }
    TResultArray(const TResultArray&) = delete;
    TResultArray& operator=(const TResultArray&) = delete;

    template <typename Container, typename Convert>
    void Fill(const Container& source, Convert convert)
    {
        const int n = static_cast<int>(source.size());
        if (n != m_count) {
            Clear();
            if (n > 0) {
                m_data = new T[n];
                m_count = n;
            }
        }
        int i = 0;
        for (const auto& element : source)
            m_data[i++] = convert(element);
    }

    template <typename Container>
    void Fill(const Container& source)
    {
        Fill(source, [](const auto& element) { return static_cast<T>(element); });
    }

    void Clear()
    {
        if (m_owned)
            delete[] m_data;
        m_data = nullptr;
        m_count = 0;
        m_owned = true;
    }

    T* Data() const { return m_data; }
    int Count() const { return m_count; }

private:
    T* m_data = nullptr;
    int m_count = 0;
    bool m_owned = true;
};

} // namespace lucor
