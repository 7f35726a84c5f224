/*
 * Allocates one buffer split into capacity slots of longestBytes + 1 bytes each, fills the slots
 * with one platform read per call, and records which slots hold usable datagrams for Count, Bytes
 * and SenderPort.
 */
#include "connections/CDatagramBatch.h"

namespace lucor {

CDatagramBatch::CDatagramBatch(int longestBytes, int capacity)
    : m_longestBytes(longestBytes),
      m_buffer(static_cast<size_t>(longestBytes + 1) * static_cast<size_t>(capacity)),
      m_slots(static_cast<size_t>(capacity))
{
    m_kept.reserve(m_slots.size());
    for (size_t i = 0; i < m_slots.size(); ++i) {
        // Slot i starts i * (longestBytes + 1) bytes in, so with longestBytes 512, slot 2 begins
        // at byte 1026.
        m_slots[i].bytes = m_buffer.data() + i * static_cast<size_t>(longestBytes + 1);
        m_slots[i].capacity = longestBytes + 1;
    }
}

bool CDatagramBatch::Read(qintptr descriptor)
{
    // Cleared first, so a read that takes nothing leaves the batch empty.
    m_kept.clear();
    const int read = ReadPendingDatagrams(descriptor, m_slots.data(), static_cast<int>(m_slots.size()));
    for (int i = 0; i < read; ++i) {
        const DatagramSlot& slot = m_slots[static_cast<size_t>(i)];
        // Cut, empty and over-long datagrams are skipped, and the kept indexes stay in arrival
        // order.
        if (!slot.cut && slot.size > 0 && slot.size <= m_longestBytes)
            m_kept.push_back(i);
    }
    return read > 0;
}

std::string_view CDatagramBatch::Bytes(int index) const
{
    const DatagramSlot& slot = Slot(index);
    return {slot.bytes, static_cast<size_t>(slot.size)};
}

} // namespace lucor
