#pragma once

// An in-memory connection for the exchange functions and the controllers:
// bytes queued with Arrive come in one chunk per wait, and each write may
// queue a reply.
#include "connections/CConnectionBase.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QThread>

#include <cstring>

namespace lucor::test {

class CFakeDevice : public QIODevice
{
public:
    CFakeDevice() { QIODevice::open(ReadWrite); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_pending.size() + QIODevice::bytesAvailable(); }

    bool waitForReadyRead(int msecs) override
    {
        waits.append(msecs);
        if (!m_arrivals.isEmpty()) {
            m_pending += m_arrivals.takeFirst();
            return true;
        }
        // Time passes as on a line, short of the longest waits.
        QThread::msleep(static_cast<unsigned long>(qMin(msecs, 100)));
        return false;
    }
    bool waitForBytesWritten(int msecs) override
    {
        waits.append(msecs);
        return false;
    }

    // Pending at once.
    void Queue(const QByteArray& bytes) { m_pending += bytes; }
    // Comes in with the next wait.
    void Arrive(const QByteArray& bytes) { m_arrivals.append(bytes); }
    // The answer to each following write in turn; an empty one answers nothing.
    void ReplyToWrites(const QList<QByteArray>& replies) { m_replies = replies; }

    QList<QByteArray> written;
    QList<int> waits;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, m_pending.size());
        if (n > 0)
            std::memcpy(data, m_pending.constData(), static_cast<size_t>(n));
        m_pending.remove(0, static_cast<int>(n));
        return n;
    }
    qint64 writeData(const char* data, qint64 size) override
    {
        written.append(QByteArray(data, static_cast<int>(size)));
        if (!m_replies.isEmpty() && !m_replies.first().isEmpty())
            m_arrivals.append(m_replies.first());
        if (!m_replies.isEmpty())
            m_replies.removeFirst();
        return size;
    }

private:
    QByteArray m_pending;
    QList<QByteArray> m_arrivals;
    QList<QByteArray> m_replies;
};

class CFakeConnection : public CConnectionBase
{
public:
    CFakeConnection() : CConnectionBase(&device) {}

    bool Open(double seconds) override
    {
        openWaits.append(seconds);
        StartAfresh();
        open = openResult;
        return openResult;
    }
    bool Close(double) override
    {
        ++closes;
        open = false;
        return true;
    }
    bool IsOpen() const override { return open; }
    bool Flush() override
    {
        ++flushes;
        return true;
    }

    CFakeDevice device;
    int flushes = 0;
    // Open until closed; Open then gives openResult.
    bool open = true;
    bool openResult = true;
    QList<double> openWaits;
    int closes = 0;
};

} // namespace lucor::test
