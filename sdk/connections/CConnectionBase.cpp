#include "connections/CConnectionBase.h"

#include "platform/TimeCounts.h"

#include <QIODevice>

namespace lucor {

CConnectionBase::CConnectionBase(QIODevice* device) : m_device(device)
{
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
    QByteArray bytes = m_device->read(maxSize);
    Took(bytes);
    return bytes;
}

// Only what is readable when called: Qt's readAll goes on while reads
// return bytes, which a peer that sends without end keeps them doing.
QByteArray CConnectionBase::ReadAll()
{
    QByteArray bytes = m_device->read(m_device->bytesAvailable());
    Took(bytes);
    return bytes;
}

QByteArray CConnectionBase::CutLineEnds() const
{
    return m_cutLineEnds;
}

void CConnectionBase::CutLine(const QByteArray& lineEnds)
{
    m_cutLineEnds = lineEnds;
}

void CConnectionBase::ForgetCutLine()
{
    m_cutLineEnds.clear();
}

void CConnectionBase::Took(const QByteArray& bytes)
{
    if (m_cutLineEnds.isEmpty())
        return;
    for (const char end : m_cutLineEnds) {
        if (bytes.contains(end)) {
            m_cutLineEnds.clear();
            return;
        }
    }
}

// A Qt device's wait is for new data already.
bool CConnectionBase::WaitForMoreInput(qint64 held, double seconds)
{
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

} // namespace lucor
