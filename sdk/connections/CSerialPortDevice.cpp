/*
 * Implements CDevice over CSerialLine. Open turns the port name into a platform node and opens the
 * line. Close drains output before releasing the line. Reads and writes go straight to the line,
 * and bytesAvailable adds the driver's queue to QIODevice's own buffer.
 */
#include "connections/CSerialPort.h"

#include "api/LucorAssert.h"
#include "platform/SerialPortNames.h"
#include "platform/Sleep.h"

#include <QDebug>

namespace lucor {

namespace {

constexpr int DRAIN_ROUNDS = 10;
constexpr int DRAIN_PAUSE_MILLISECONDS = 100;

} // namespace

CSerialPort::CDevice::CDevice(const QString& portName, const SerialPortSettings& settings)
    : m_portName(portName), m_settings(settings)
{
}

CSerialPort::CDevice::~CDevice()
{
    close();
}

bool CSerialPort::CDevice::isSequential() const
{
    return true;
}

bool CSerialPort::CDevice::open(OpenMode mode)
{
    // NotOpen opens nothing and only reports the state.
    if (mode == NotOpen)
        return isOpen();
    if (!isOpen()) {
        const std::string node = SerialPortNode(m_portName.toLatin1().toStdString());
        // An empty node means the name maps to no port. QIODevice is marked open only once the
        // line has opened.
        if (!node.empty() && m_line.Open(node, ToSerialLineSettings(m_settings)))
            QIODevice::open(mode);
    }
    // At most 10 rounds of 100 ms, about 1 s. Each round reads only what is there at its start, so
    // a peer that keeps sending cannot stretch the open.
    for (int round = 0; round < DRAIN_ROUNDS && bytesAvailable() > 0; ++round) {
        FlushBuffers();
        read(bytesAvailable()); // what is there now: a flooding peer keeps readAll going
        SleepMilliseconds(DRAIN_PAUSE_MILLISECONDS);
    }
    return isOpen();
}

void CSerialPort::CDevice::close()
{
    // Closing twice does nothing the second time, so the destructor may follow an explicit close.
    if (!isOpen())
        return;
    FlushBuffers();
    m_line.Close();
    QIODevice::close();
}

qint64 CSerialPort::CDevice::QueuedInput() const
{
    const int64_t queued = m_line.QueuedInput();
    // A negative count from the line reads as 0.
    return queued > 0 ? queued : 0;
}

qint64 CSerialPort::CDevice::size() const
{
    return QueuedInput();
}

qint64 CSerialPort::CDevice::bytesAvailable() const
{
    if (!isOpen())
        return 0;
    // Bytes that QIODevice has already taken but not handed out still count.
    return QueuedInput() + QIODevice::bytesAvailable();
}

QString CSerialPort::CDevice::GetPortName() const
{
    return m_portName;
}

bool CSerialPort::CDevice::IsHungUp() const
{
    return isOpen() && m_line.IsHungUp();
}

bool CSerialPort::CDevice::FlushBuffers()
{
    return isOpen() && m_line.Drain();
}

qint64 CSerialPort::CDevice::readData(char* data, qint64 maxSize)
{
    LUCOR_ASSERT(isOpen());
    // With nothing queued this returns 0 without calling the line, so reads never block.
    if (maxSize <= 0 || QueuedInput() == 0)
        return 0;
    const int64_t got = m_line.Read(data, maxSize);
    // Input was queued, so zero or fewer bytes counts as an error.
    if (got <= 0) {
        qDebug("readData() error");
        return -1;
    }
    return got;
}

qint64 CSerialPort::CDevice::writeData(const char* data, qint64 size)
{
    LUCOR_ASSERT(isOpen());
    const int64_t written = m_line.Write(data, size);
    if (written < 0) {
        qDebug("writeData() error");
        return -1;
    }
    // Each write waits until the driver has sent it.
    FlushBuffers();
    return written;
}

} // namespace lucor
