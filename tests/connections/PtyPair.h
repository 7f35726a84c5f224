#pragma once

// A pseudo-terminal pair standing in for a serial port: the slave is linked
// into a folder under a device-node name, the test plays the device on the
// master side.
#include <QByteArray>
#include <QString>

namespace lucor::test {

class CPtyPair
{
public:
    // Links folder/nodeName to the slave, which starts in raw mode.
    CPtyPair(const QString& folder, const QString& nodeName);
    ~CPtyPair();
    CPtyPair(const CPtyPair&) = delete;
    CPtyPair& operator=(const CPtyPair&) = delete;

    bool IsValid() const { return m_master >= 0; }
    // Into the port's input.
    void Send(const QByteArray& bytes);
    // Into the port's input, returning once the slave holds all of it unread
    // (false when it did not within the time): the kernel hands a master's
    // bytes over to the slave later, so a test of what an open finds waiting
    // must know they are there. Only while nothing reads the port.
    bool SendQueued(const QByteArray& bytes, int timeoutMs = 5000);
    // What the port wrote: reads until size bytes came or the time is up.
    QByteArray Receive(int size, int timeoutMs = 1000);
    // Hangs the line up, as an unplugged adapter does.
    void CloseMaster();
    int SlaveFd() const { return m_slave; }
    // The device's end, for a test that plays it from a thread of its own.
    int MasterFd() const { return m_master; }
    QString SlavePath() const { return m_slavePath; }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};

// A line's settings as the kernel holds them (read without opening it again).
struct LineState
{
    unsigned long speed;
    unsigned cflag;
    unsigned iflag;
    unsigned lflag;
};
LineState ReadLineState(int fd);

} // namespace lucor::test
