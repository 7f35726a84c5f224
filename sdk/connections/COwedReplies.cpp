/*
 * Keeps the owed reply ends in a queue and scans incoming bytes for the front one, carrying a tail
 * across reads, so that Take can count the leading bytes that answer replies older than the
 * newest.
 */
#include "connections/COwedReplies.h"

namespace lucor {

void COwedReplies::Owe(const QByteArray& end)
{
    // At the cap the oldest owed reply goes, and so does its partial match.
    if (m_owed.size() >= MOST_OWED) {
        m_owed.pop_front();
        m_tail.clear();
    }
    m_owed.push_back(end);
}

int COwedReplies::Take(const QByteArray& bytes)
{
    int earlier = 0;
    int i = 0;
    const int size = bytes.size();
    while (i < size) {
        // CR or LF right after a retired reply belongs to that reply, and counts as earlier if the
        // reply was an earlier one.
        if (m_lineEndDue) {
            if (bytes[i] == '\r' || bytes[i] == '\n') {
                ++i;
                if (m_lineEndEarlier)
                    earlier = i;
                continue;
            }
            m_lineEndDue = false;
        }
        if (m_owed.empty())
            break;
        const bool isEarlier = m_owed.size() > 1;
        const QByteArray end = m_owed.front();
        if (end.isEmpty()) {
            m_owed.pop_front();
            continue;
        }
        // The tail lets an end split across reads still match. For example, with tail "A!", bytes
        // "\rxy" and end "A!\r", at is 0 and i becomes 0 + 3 - 2 = 1.
        const QByteArray window = m_tail + bytes.mid(i);
        const int at = window.indexOf(end);
        if (at < 0) {
            m_tail = window.right(end.size() - 1);
            // A front reply older than the newest one claims every byte of this read.
            if (isEarlier)
                earlier = size;
            break;
        }
        i += at + end.size() - m_tail.size();
        if (isEarlier)
            earlier = i;
        Retire();
        m_lineEndEarlier = isEarlier;
    }
    return earlier;
}

void COwedReplies::Retire()
{
    m_owed.pop_front();
    m_tail.clear();
    m_lineEndDue = true;
}

void COwedReplies::Forget()
{
    m_owed.clear();
    m_tail.clear();
    m_lineEndDue = false;
    m_lineEndEarlier = false;
}

} // namespace lucor
