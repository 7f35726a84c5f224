#pragma once

#include <QByteArray>

#include <deque>

namespace lucor {

// The replies a line still owes: one for each command written that asks for
// one, known by the bytes that end it, retired in the order the device sends
// them as the input that ends them is taken. A later exchange first waits
// for what earlier ones left owed, so that none of it is taken for its own.
class COwedReplies
{
public:
    // A command was written whose reply ends with end ("+" for a handshake
    // try, "A!\r" for a read-all); an empty end is ended by whatever comes.
    void Owe(const QByteArray& end);
    // Bytes the line brought, in order. Returns how many of the leading ones
    // answer commands written before the newest owed one.
    int Take(const QByteArray& bytes);
    bool IsSettled() const { return m_owed.empty(); }
    void Forget();

    // Beyond this the oldest are forgotten: a device that answers nothing
    // leaves the line to be settled by its quiet, not by its count.
    static constexpr size_t MOST_OWED = 1024;

private:
    // The front reply's end has come: it and the line end after it are done.
    void Retire();

    std::deque<QByteArray> m_owed;
    // The last bytes of the front reply, for an end that two reads split.
    QByteArray m_tail;
    // A retired reply's line end may still follow; it belongs to that reply.
    bool m_lineEndDue = false;
    bool m_lineEndEarlier = false;
};

} // namespace lucor
