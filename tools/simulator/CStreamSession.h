#pragma once

// One byte stream to a device (a TCP connection or the pseudo-terminal of a
// serial controller): the received bytes cut into protocol events, and the
// answers waiting for their time to leave.

#include <QByteArray>

#include <chrono>
#include <deque>
#include <optional>

namespace lucor::sim {

class CStreamSession
{
public:
    using Clock = std::chrono::steady_clock;

    // A socket session sends without SIGPIPE; the fd is closed with the session when owned.
    CStreamSession(int fd, bool isSocket, bool ownsFd);
    ~CStreamSession();
    CStreamSession(const CStreamSession&) = delete;
    CStreamSession& operator=(const CStreamSession&) = delete;

    int Fd() const { return m_fd; }

    struct Event
    {
        enum Kind
        {
            None,       // more bytes are needed
            Line,       // a line, with its "\r"
            Dash,       // a '-' at the start of a line, answered at once
            DashReturn, // the "\r" right after such a '-'
            Raw         // the raw bytes announced before (ExpectRaw)
        };
        Kind kind = None;
        QByteArray bytes;
    };
    void Append(const QByteArray& bytes);
    Event Next();
    // The next count bytes are raw data, not lines.
    void ExpectRaw(qint64 count);

    void Queue(const QByteArray& bytes, Clock::time_point due);
    // When the earliest queued answer is due; none when nothing is queued.
    std::optional<Clock::time_point> NextDue() const;
    bool WantsWrite(Clock::time_point now) const;
    // Writes what is due and what the peer takes; false when the peer is gone.
    bool Flush(Clock::time_point now);
    qint64 PendingBytes() const;
    // Forgets what waits to leave.
    void DropPending();

    // Kept here for the device that owns the session.
    int linesReceived = 0;
    bool silenced = false;
    bool closeOnceAnswered = false;
    bool flooding = false;
    Clock::time_point nextFlood{};
    // Counted from the last change of the faults: the noise and the
    // unfinished line start afresh with them.
    int linesSinceFaults = 0;
    bool noisy = false;
    bool strayed = false; // noise or an unfinished line went out
    Clock::time_point noiseStart{};
    qint64 noiseSent = 0;

private:
    struct Chunk
    {
        Clock::time_point due;
        QByteArray bytes;
    };

    int m_fd;
    bool m_isSocket;
    bool m_ownsFd;
    QByteArray m_input;
    bool m_afterDash = false;
    qint64 m_rawRemaining = 0;
    QByteArray m_rawPayload;
    std::deque<Chunk> m_queued;
    QByteArray m_writing;
};

} // namespace lucor::sim
