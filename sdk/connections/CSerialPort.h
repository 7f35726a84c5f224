#pragma once

#include "connections/CConnectionBase.h"
#include "connections/SerialPortSettings.h"
#include "platform/SerialLine.h"

#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>

namespace lucor {

// A serial line named "COM<n>" as a connection. Opening never waits for the
// line; reads never block; every write returns once the driver has sent it.
class CSerialPort : public QObject, public CConnectionBase
{
    Q_OBJECT

public:
    // The port as a sequential Qt I/O device.
    class CDevice : public QIODevice
    {
    public:
        CDevice(const QString& portName, const SerialPortSettings& settings);
        ~CDevice() override;

        bool isSequential() const override;
        // Configures the port when it opens, and drops stale input (up to
        // about 1 s) also when it was open already.
        bool open(OpenMode mode) override;
        // Gives the port back the settings it had before the open.
        void close() override;
        // Bytes in the driver's input queue.
        qint64 size() const override;
        qint64 bytesAvailable() const override;

        virtual QString GetPortName() const;
        // Waits until the driver has sent its output.
        virtual bool FlushBuffers();

        // Open, but the line behind it hung up.
        bool IsHungUp() const;

    protected:
        qint64 readData(char* data, qint64 maxSize) override;
        qint64 writeData(const char* data, qint64 size) override;

    private:
        qint64 QueuedInput() const;

        QString m_portName;
        SerialPortSettings m_settings;
        CSerialLine m_line;
    };

    CSerialPort(const QString& portName, const SerialPortSettings& settings);
    ~CSerialPort() override;

    // The time is not used: the open never waits for the line. A line that
    // hung up is opened afresh, which reaches a device plugged in again.
    bool Open(double seconds) override;
    bool Close(double seconds) override;
    // False also once the line hung up.
    bool IsOpen() const override;
    bool Flush() override;
    // Polls every 20 ms until data is there or the time is used up.
    bool WaitForReadyRead(double seconds) override;
    // Polls as WaitForReadyRead, for more than held bytes.
    bool WaitForMoreInput(qint64 held, double seconds) override;

    QString GetPortName() const;

    // The names of the ports present, in ascending order; opens nothing.
    static QStringList EnumeratePorts();

private:
    CDevice m_device;
};

} // namespace lucor
