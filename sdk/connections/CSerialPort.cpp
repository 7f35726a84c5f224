/*
 * Adapts CDevice to a connection: open, close and flush go to the device, and waits poll
 * BytesAvailable with short sleeps.
 */
#include "connections/CSerialPort.h"

#include "platform/SerialPortNames.h"
#include "platform/Sleep.h"

namespace lucor {

namespace {

constexpr int POLL_MILLISECONDS = 20;
constexpr double POLL_SECONDS = 0.02;

} // namespace

CSerialPort::CSerialPort(const QString& portName, const SerialPortSettings& settings)
    : QObject(nullptr), CConnectionBase(&m_device), m_device(portName, settings)
{
}

CSerialPort::~CSerialPort() = default;

bool CSerialPort::Open(double)
{
    // A hung-up line is closed first, so the open below reaches the device anew.
    if (m_device.IsHungUp())
        m_device.close();
    const bool wasOpen = m_device.isOpen();
    m_device.open(QIODevice::ReadWrite);
    // Only a real new open forgets what is owed. Reopening a port that is still open only drops
    // stale input.
    if (!wasOpen)
        StartAfresh();
    return IsOpen();
}

bool CSerialPort::Close(double)
{
    m_device.close();
    return true;
}

bool CSerialPort::IsOpen() const
{
    return m_device.isOpen() && !m_device.IsHungUp();
}

bool CSerialPort::Flush()
{
    return m_device.FlushBuffers();
}

bool CSerialPort::WaitForReadyRead(double seconds)
{
    return WaitForMoreInput(0, seconds);
}

bool CSerialPort::WaitForMoreInput(qint64 held, double seconds)
{
    // Checked before any sleep, so input that is already there returns at once.
    if (BytesAvailable() > held)
        return true;
    // Counted in whole steps, so 0.1 s polls five times and 0.05 s three.
    for (int step = 0; step * POLL_SECONDS < seconds; ++step) {
        SleepMilliseconds(POLL_MILLISECONDS);
        if (BytesAvailable() > held)
            return true;
    }
    return false;
}

QString CSerialPort::GetPortName() const
{
    return m_device.GetPortName();
}

QStringList CSerialPort::EnumeratePorts()
{
    QStringList names;
    // Probes COM1 up to LAST_SERIAL_PORT_NUMBER in turn, which keeps the list ascending.
    for (int number = 1; number <= LAST_SERIAL_PORT_NUMBER; ++number) {
        const QString name = QStringLiteral("COM%1").arg(number);
        if (SerialNodePresent(SerialPortNode(name.toLatin1().toStdString())))
            names.append(name);
    }
    return names;
}

} // namespace lucor
