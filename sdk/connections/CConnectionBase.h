#pragma once

#include "connections/IConnection.h"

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

protected:
    // For the concrete connection's Open: the stream starts afresh.
    void ForgetCutLine();

private:
    // What a read took from the input: a line end in it ends the cut.
    void Took(const QByteArray& bytes);

    QIODevice* m_device;
    QByteArray m_cutLineEnds;
};

} // namespace lucor
