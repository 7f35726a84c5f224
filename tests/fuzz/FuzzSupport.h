#pragma once

// What the fuzz targets share: input as a byte stream that arrives without
// any time passing, and the invariants of a controller's object model.
#include "connections/CConnectionBase.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace lucor {
class ILuController;
}

namespace lucor::fuzz {

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

// A file reader (constructed on its target) over bytes held in memory.
template <typename TReader, typename TTarget> bool ReadFromBytes(const QByteArray& bytes, TTarget* target)
{
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    TReader reader(target);
    return reader.Read(&file);
}

// A connection whose input is given in chunks: the first is pending at
// once, each further one arrives with the next wait. Writes are kept.
class CChunkConnection : public CConnectionBase
{
public:
    explicit CChunkConnection(const QList<QByteArray>& chunks = {});

    bool Open(double) override { return true; }
    bool Close(double) override { return true; }
    bool IsOpen() const override { return true; }
    bool Flush() override { return true; }
    bool WaitForReadyRead(double seconds) override;

    // Everything the reader was given so far.
    const QByteArray& Delivered() const { return m_delivered; }
    const QByteArray& Written() const { return m_output.buffer(); }

private:
    class CDevice : public QIODevice
    {
    public:
        bool isSequential() const override { return true; }
        qint64 bytesAvailable() const override { return m_pending.size() + QIODevice::bytesAvailable(); }
        QByteArray m_pending;
        QByteArray* m_written = nullptr;

    protected:
        qint64 readData(char* data, qint64 maxSize) override;
        qint64 writeData(const char* data, qint64 size) override;
    };

    CDevice m_device;
    QBuffer m_output;
    QList<QByteArray> m_chunks;
    QByteArray m_delivered;
};

// The input split into chunks at every byte 0x01..0x03 chosen by the
// first byte of the input (so that lines may be cut anywhere).
QList<QByteArray> SplitIntoChunks(const QByteArray& input);

// Every line the stream gives, as the engine's reader takes them: until no
// line is left and nothing more is consumed.
QList<QString> ReadLines(CChunkConnection& connection, const QString& terminators);

// What must hold for a controller's object model whatever it was fed:
// every value inside its range, finite measures, at most one lighthead with
// its signature, no repeated status name. (A trigger index is stored as a
// host or a file gives it.)
void CheckControllerModel(ILuController& controller);

} // namespace lucor::fuzz
