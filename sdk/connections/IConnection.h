#pragma once

#include "api/IVirtual.h"

#include <QByteArray>
#include <QtGlobal>

namespace lucor {

// A byte stream to one device. Times are seconds; a connection is used only
// by the thread that created it.
class IConnection : public IVirtual
{
public:
    ~IConnection() override = default;

    // The longest wait for the connection to be established.
    virtual bool Open(double seconds) = 0;
    // The longest wait for a pending disconnection.
    virtual bool Close(double seconds) = 0;
    virtual bool IsOpen() const = 0;
    // Bytes that can be read now.
    virtual qint64 BytesAvailable() const = 0;
    // Whether data became (or was) readable within the time.
    virtual bool WaitForReadyRead(double seconds) = 0;
    virtual bool WaitForBytesWritten(double seconds) = 0;
    // Up to maxSize bytes, left in the input.
    virtual QByteArray Peek(qint64 maxSize) = 0;
    // Up to maxSize bytes, removed from the input.
    virtual QByteArray Read(qint64 maxSize) = 0;
    // Everything readable now; callers use it to drop pending input.
    virtual QByteArray ReadAll() = 0;
    // Bytes accepted, or -1; Flush follows every write.
    virtual qint64 Write(const QByteArray& data) = 0;
    virtual bool Flush() = 0;
    // Whether more than held bytes became readable within the time: input
    // already looked at does not end the wait early, as it does
    // WaitForReadyRead on some connections.
    virtual bool WaitForMoreInput(qint64 held, double seconds) = 0;
    // A line too long for the line reader is dropped whole: while its rest
    // is still to come, these are the bytes that can end it (empty: no line
    // is being cut). Kept across reads; the first line end that any read
    // takes from the input ends the cut, and a new connection starts
    // without one.
    virtual QByteArray CutLineEnds() const = 0;
    virtual void CutLine(const QByteArray& lineEnds) = 0;

    // What the line owes. Every command to a device is written here, with
    // the end of the reply it asks for ("+" for a handshake try, "A!\r" for
    // a read-all; empty: whatever comes first; none: no reply), so that
    // what one exchange left owed is settled before the next one opens.
    virtual qint64 WriteCommand(const QByteArray& command, const QByteArray& replyEnd) = 0;
    virtual qint64 WriteCommandWithoutReply(const QByteArray& command) = 0;
    // Drops input until nothing is owed or the line has been quiet a moment
    // (counted from its last byte or command, across calls), waiting at
    // most seconds; false when that time ran out first. Settling makes
    // progress across calls and ends after a bound, so that a device that
    // never stops sending cannot hold every later exchange.
    virtual bool Settle(double seconds) = 0;
    // Everything readable now, less what answers commands written before the
    // newest one owed.
    virtual QByteArray ReadReply() = 0;
};

} // namespace lucor
