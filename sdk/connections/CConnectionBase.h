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

private:
    QIODevice* m_device;
};

} // namespace lucor
