#pragma once

#include "platform/DatagramRead.h"

#include <QtGlobal>

#include <string_view>
#include <vector>

namespace lucor {

// Datagrams read many at a call into buffers of a fixed size, so that a
// flood costs a reader little more than its read. A datagram longer than
// the longest one kept, or an empty one, carries no answer: it is dropped
// as it is read.
class CDatagramBatch
{
public:
    CDatagramBatch(int longestBytes, int capacity);
    // The slots point into the buffer.
    CDatagramBatch(const CDatagramBatch&) = delete;
    CDatagramBatch& operator=(const CDatagramBatch&) = delete;

    // Reads, without waiting, what the socket holds, up to the capacity;
    // false when it held nothing (the batch is empty then).
    bool Read(qintptr descriptor);

    // The datagrams of the last read that were kept, in arrival order.
    int Count() const { return static_cast<int>(m_kept.size()); }
    // Valid until the next read.
    std::string_view Bytes(int index) const;
    quint16 SenderPort(int index) const { return Slot(index).senderPort; }

private:
    const DatagramSlot& Slot(int index) const { return m_slots[static_cast<size_t>(m_kept[static_cast<size_t>(index)])]; }

    int m_longestBytes;
    // One byte more than the longest kept, so that a longer one shows as cut.
    std::vector<char> m_buffer;
    std::vector<DatagramSlot> m_slots;
    std::vector<int> m_kept;
};

} // namespace lucor
