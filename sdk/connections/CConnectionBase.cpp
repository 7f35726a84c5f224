/*
 * Wraps a Qt I/O device with command and reply bookkeeping. WriteCommand records in m_owed the
 * reply end that each command is owed. Every read passes its bytes through Received, which updates
 * the last-activity time and lets m_owed take reply bytes. ReadReply returns only the bytes past
 * those taken. Settle drains the line until the replies arrive, the line goes quiet or a bound
 * passes, and StartSettled then forgets what is owed.
 */
#include "connections/CConnectionBase.h"

#include "platform/TimeCounts.h"

#include <QIODevice>

#include <algorithm>

namespace lucor {

namespace {

// Settle waits at most this long at a time before it checks its bounds again.
constexpr qint64 SETTLE_POLL_MS = 20;

} // namespace

CConnectionBase::CConnectionBase(QIODevice* device) : m_device(device)
{
    // m_lastActivityMs and m_settlingSinceMs are readings of this clock.
    m_lineClock.start();
}

qint64 CConnectionBase::BytesAvailable() const
{
    return m_device->bytesAvailable();
}

bool CConnectionBase::WaitForReadyRead(double seconds)
{
    return m_device->waitForReadyRead(MillisecondsOf(seconds));
}

bool CConnectionBase::WaitForBytesWritten(double seconds)
{
    return m_device->waitForBytesWritten(MillisecondsOf(seconds));
}

QByteArray CConnectionBase::Peek(qint64 maxSize)
{
    return m_device->peek(maxSize);
}

QByteArray CConnectionBase::Read(qint64 maxSize)
{
    const QByteArray bytes = m_device->read(maxSize);
    // The bytes still go through Received to track owed replies and activity, but the caller gets
    // all of them.
    Received(bytes);
    return bytes;
}

QByteArray CConnectionBase::ReadAll()
{
    const QByteArray bytes = ReadWaitingInput();
    Received(bytes);
    return bytes;
}

// Only what is readable when called: Qt's readAll goes on while reads
// return bytes, which a peer that sends without end keeps them doing.
QByteArray CConnectionBase::ReadWaitingInput()
{
    return m_device->read(m_device->bytesAvailable());
}

QByteArray CConnectionBase::CutLineEnds() const
{
    return m_cutLineEnds;
}

void CConnectionBase::CutLine(const QByteArray& lineEnds)
{
    m_cutLineEnds = lineEnds;
}

void CConnectionBase::EndCutAtLineEnd(const QByteArray& bytes)
{
    for (const char end : m_cutLineEnds) {
        if (bytes.contains(end)) {
            // Any one of the set ends the cut; with "\r\n" set, a read that contains "\n" clears
            // it.
            m_cutLineEnds.clear();
            return;
        }
    }
}

// A Qt device's wait is for new data already.
bool CConnectionBase::WaitForMoreInput(qint64 held, double seconds)
{
    // Bytes beyond held already count as more input, so there is no wait.
    if (BytesAvailable() > held)
        return true;
    WaitForReadyRead(seconds);
    return BytesAvailable() > held;
}

qint64 CConnectionBase::Write(const QByteArray& data)
{
    const qint64 written = m_device->write(data);
    Flush();
    return written;
}

qint64 CConnectionBase::WriteCommand(const QByteArray& command, const QByteArray& replyEnd)
{
    const qint64 written = Write(command);
    // Only a write that sent bytes owes a reply; a failed write (-1) or an empty write leaves
    // m_owed unchanged.
    if (written > 0) {
        m_owed.Owe(replyEnd);
        m_lastActivityMs = m_lineClock.elapsed();
    }
    return written;
}

qint64 CConnectionBase::WriteCommandWithoutReply(const QByteArray& command)
{
    return Write(command);
}

QByteArray CConnectionBase::ReadReply()
{
    const QByteArray bytes = ReadWaitingInput();
    return bytes.mid(Received(bytes));
}

int CConnectionBase::Received(const QByteArray& bytes)
{
    // An empty read leaves the activity time alone, so a silent line can reach SETTLE_QUIET_MS.
    if (bytes.isEmpty())
        return 0;
    EndCutAtLineEnd(bytes);
    m_lastActivityMs = m_lineClock.elapsed();
    return m_owed.Take(bytes);
}

// The quiet moment and the bound are counted on the line, not per call, so
// that exchanges whose budgets are shorter than either still settle it.
bool CConnectionBase::Settle(double seconds)
{
    if (m_owed.IsSettled())
        return true;
    // Set on the first unsettled call and kept across calls until StartSettled, so SETTLE_MOST_MS
    // counts from when settling began.
    if (m_settlingSinceMs < 0)
        m_settlingSinceMs = m_lineClock.elapsed();
    QElapsedTimer waited;
    waited.start();
    const qint64 most = MillisecondsOf(seconds);
    for (;;) {
        ReadAll();
        if (m_owed.IsSettled())
            break;
        const qint64 now = m_lineClock.elapsed();
        // A closed line, a quiet spell or the overall bound counts as settled, even while replies
        // are still owed.
        if (!IsOpen() || now - m_lastActivityMs >= SETTLE_QUIET_MS || now - m_settlingSinceMs >= SETTLE_MOST_MS)
            break;
        const qint64 left = most - waited.elapsed();
        // This call's budget ran out first; the owed state and m_settlingSinceMs are kept, so a
        // later call carries on.
        if (left <= 0)
            return false;
        WaitForReadyRead(static_cast<double>(std::min(left, SETTLE_POLL_MS)) / 1000.0);
    }
    StartSettled();
    return true;
}

void CConnectionBase::StartSettled()
{
    m_owed.Forget();
    m_settlingSinceMs = -1;
}

void CConnectionBase::StartAfresh()
{
    // Unlike StartSettled, this also drops any pending line cut.
    StartSettled();
    m_cutLineEnds.clear();
}

} // namespace lucor
