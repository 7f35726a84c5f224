#pragma once

// The far end of a byte stream that sends without end: a TCP listener that
// floods every connection it accepts, or the device end of a serial line.
// It floods from the start, or once the opening handshake "+\r" came (which
// it answers "+\r" first), until it is stopped; what it receives it drops.
// Its own thread serves it, so a test blocked in a library call does not
// stall it.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

namespace lucor::test {

class CFloodingPeer
{
public:
    enum class Start
    {
        AtOnce,
        AfterHandshake,
    };

    // chunk is sent again and again.
    CFloodingPeer(Start start, const QByteArray& chunk);
    ~CFloodingPeer();
    CFloodingPeer(const CFloodingPeer&) = delete;
    CFloodingPeer& operator=(const CFloodingPeer&) = delete;

    // Listens on the address and port; false when it cannot.
    bool Listen(const QString& address, quint16 port);
    // Floods the stream behind fd, which stays the caller's.
    void Serve(int fd);
    // Ends the thread and closes the listener and what it accepted.
    void Stop();

    qint64 BytesSent() const { return m_sent; }

private:
    void Run();
    // One pass over the stream; false once it ended.
    bool Pump(int fd);

    const Start m_start;
    const QByteArray m_chunk;
    int m_listener = -1;
    int m_stream = -1;
    bool m_ownsStream = false;
    bool m_flooding = false;
    QByteArray m_pending;
    QByteArray m_received;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_sent{0};
    std::thread m_thread;
};

} // namespace lucor::test
