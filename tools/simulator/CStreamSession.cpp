/*
 * Turns the bytes read from one device stream into protocol events and holds the answers until
 * they may leave. The caller feeds input with Append and drains Next until it returns None,
 * switching to raw mode with ExpectRaw once a command announces data. Answers go in with Queue,
 * and the poll loop uses NextDue and WantsWrite to decide when to call Flush.
 */
#include "simulator/CStreamSession.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lucor::sim {

namespace {

// A device's line buffer: a longer run without "\r" is thrown away.
constexpr int kMaxLine = 4096;

} // namespace

CStreamSession::CStreamSession(int fd, bool isSocket, bool ownsFd) : m_fd(fd), m_isSocket(isSocket), m_ownsFd(ownsFd)
{
}

CStreamSession::~CStreamSession()
{
    // Only an owned descriptor is closed; otherwise whoever passed it in keeps it.
    if (m_ownsFd && m_fd >= 0)
        ::close(m_fd);
}

void CStreamSession::Append(const QByteArray& bytes)
{
    m_input += bytes;
}

void CStreamSession::ExpectRaw(qint64 count)
{
    m_rawRemaining = count;
    m_rawPayload.clear();
}

CStreamSession::Event CStreamSession::Next()
{
    Event event;
    // In raw mode no lines or dashes are parsed. With ExpectRaw(10) and 4 bytes buffered, Next
    // returns None and 6 remain; once the other 6 arrive it returns one Raw event of all 10 bytes.
    if (m_rawRemaining > 0) {
        const qint64 take = std::min<qint64>(m_rawRemaining, m_input.size());
        m_rawPayload += m_input.left(int(take));
        m_input.remove(0, int(take));
        m_rawRemaining -= take;
        if (m_rawRemaining == 0) {
            event.kind = Event::Raw;
            event.bytes = m_rawPayload;
            m_rawPayload.clear();
        }
        return event;
    }
    if (m_input.isEmpty())
        return event;
    // The flag survives while the buffer is empty, so a "\r" arriving in a later Append still
    // counts as the dash's return; any other byte just clears it and is parsed normally.
    if (m_afterDash) {
        m_afterDash = false;
        if (m_input.startsWith('\r')) {
            m_input.remove(0, 1);
            event.kind = Event::DashReturn;
            return event;
        }
    }
    if (m_input.startsWith('-')) {
        m_input.remove(0, 1);
        m_afterDash = true;
        event.kind = Event::Dash;
        event.bytes = "-";
        return event;
    }
    const int end = m_input.indexOf('\r');
    if (end >= 0) {
        event.kind = Event::Line;
        event.bytes = m_input.left(end + 1);
        m_input.remove(0, end + 1);
    } else if (m_input.size() > kMaxLine) {
        m_input.clear();
    }
    return event;
}

void CStreamSession::Queue(const QByteArray& bytes, Clock::time_point due)
{
    if (!bytes.isEmpty())
        m_queued.push_back({due, bytes});
}

std::optional<CStreamSession::Clock::time_point> CStreamSession::NextDue() const
{
    // Bytes the peer has not taken yet wait for it to become writable.
    if (!m_writing.isEmpty() || m_queued.empty())
        return std::nullopt;
    return m_queued.front().due;
}

bool CStreamSession::WantsWrite(Clock::time_point now) const
{
    return !m_writing.isEmpty() || (!m_queued.empty() && m_queued.front().due <= now);
}

qint64 CStreamSession::PendingBytes() const
{
    qint64 total = m_writing.size();
    for (const Chunk& chunk : m_queued)
        total += chunk.bytes.size();
    return total;
}

void CStreamSession::DropPending()
{
    m_queued.clear();
    m_writing.clear();
}

bool CStreamSession::Flush(Clock::time_point now)
{
    // Answers leave in the order they were given, each not before its time.
    while (!m_queued.empty() && m_queued.front().due <= now) {
        m_writing += m_queued.front().bytes;
        m_queued.pop_front();
    }
    while (!m_writing.isEmpty()) {
        const ssize_t written = m_isSocket ? ::send(m_fd, m_writing.constData(), size_t(m_writing.size()), MSG_NOSIGNAL)
                                           : ::write(m_fd, m_writing.constData(), size_t(m_writing.size()));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // Would-block means the peer is still there, so the rest stays in m_writing and
            // WantsWrite keeps asking the poll for POLLOUT. Any other error, such as a broken
            // pipe, reports the peer gone.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        m_writing.remove(0, int(written));
    }
    return true;
}

} // namespace lucor::sim
