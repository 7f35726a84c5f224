#pragma once

#include "connections/COwedReplies.h"
#include "connections/IConnection.h"

#include <QElapsedTimer>

class QIODevice;

namespace lucor {

// IConnection over a Qt I/O device that the concrete connection owns;
// opening, closing and flushing stay with the concrete connection.
class CConnectionBase : public IConnection
{
public:
    explicit CConnectionBase(QIODevice* device);

    qint64 BytesAvailable() const override;
    bool WaitForReadyRead(double seconds) override;
    bool WaitForBytesWritten(double seconds) override;
    QByteArray Peek(qint64 maxSize) override;
    QByteArray Read(qint64 maxSize) override;
    QByteArray ReadAll() override;
    qint64 Write(const QByteArray& data) override;
    bool WaitForMoreInput(qint64 held, double seconds) override;
    QByteArray CutLineEnds() const override;
    void CutLine(const QByteArray& lineEnds) override;

    qint64 WriteCommand(const QByteArray& command, const QByteArray& replyEnd) override;
    qint64 WriteCommandWithoutReply(const QByteArray& command) override;
    bool Settle(double seconds) override;
    QByteArray ReadReply() override;

    // Settling: the input counts as quiet after this long without a byte or
    // a command, and settling ends after this long at most.
    static constexpr qint64 SETTLE_QUIET_MS = 500;
    static constexpr qint64 SETTLE_MOST_MS = 2000;

protected:
    // Everything readable now; a connection whose device holds only part of
    // what has arrived takes the rest first.
    virtual QByteArray ReadWaitingInput();
    // For the concrete connection's Open: a new connection owes nothing of
    // what an earlier one was sent, and cuts no line of it.
    void StartAfresh();

private:
    // Every byte read passes here; returns how many of the leading ones
    // answer commands written before the newest owed one. A line end in
    // them ends the cut of an overlong line.
    int Received(const QByteArray& bytes);
    void EndCutAtLineEnd(const QByteArray& bytes);
    // Nothing owed any more: what was owed has come or the line was quiet.
    void StartSettled();

    QIODevice* m_device;
    QByteArray m_cutLineEnds;

    // What the line owes, and when it last brought a byte or was sent a
    // command that asks for a reply (milliseconds of m_lineClock).
    COwedReplies m_owed;
    QElapsedTimer m_lineClock;
    qint64 m_lastActivityMs = 0;
    // When the settling under way began; -1 while the line is settled.
    qint64 m_settlingSinceMs = -1;
};

} // namespace lucor
