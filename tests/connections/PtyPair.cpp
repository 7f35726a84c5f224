/*
 * Stands in for a serial device with a pseudo-terminal. The constructor opens a master and slave
 * pair, puts the slave in raw mode and links it as folder/nodeName, so the serial layer opens the
 * slave as a device node. A test plays the device on the master: Send and SendQueued feed the
 * port's input, Receive collects what the port wrote, and CloseMaster hangs the line up. The
 * destructor closes both ends.
 */
#include "PtyPair.h"

#include <QElapsedTimer>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace lucor::test {

CPtyPair::CPtyPair(const QString& folder, const QString& nodeName)
{
    char name[256] = {};
    // On failure both descriptors become -1, so IsValid reports false, the destructor closes
    // nothing and no link is made.
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    termios raw;
    tcgetattr(m_slave, &raw);
    // Raw mode keeps the line discipline from echoing or translating bytes such as "\r" on their
    // way to the port.
    cfmakeraw(&raw);
    tcsetattr(m_slave, TCSANOW, &raw);
    m_slavePath = QString::fromLocal8Bit(name);
    QFile::link(m_slavePath, folder + "/" + nodeName);
}

CPtyPair::~CPtyPair()
{
    CloseMaster();
    if (m_slave >= 0)
        close(m_slave);
}

void CPtyPair::Send(const QByteArray& bytes)
{
    qint64 done = 0;
    // write may take only part of the bytes, so the loop goes on from where it stopped; an error
    // or a zero write ends the send with the rest unsent.
    while (done < bytes.size()) {
        const ssize_t n = write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
    // Let the line discipline take the bytes over to the slave side.
    tcdrain(m_master);
    usleep(10000);
}

bool CPtyPair::SendQueued(const QByteArray& bytes, int timeoutMs)
{
    int before = 0;
    ioctl(m_slave, FIONREAD, &before);
    Send(bytes);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        int queued = 0;
        if (ioctl(m_slave, FIONREAD, &queued) != 0)
            return false;
        // Counting from the bytes already waiting before the send keeps old input from passing for
        // the new bytes.
        if (queued >= before + bytes.size())
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
        usleep(1000);
    }
}

QByteArray CPtyPair::Receive(int size, int timeoutMs)
{
    QByteArray got;
    while (got.size() < size) {
        pollfd readable{m_master, POLLIN, 0};
        // Each poll may take the whole timeoutMs, so input that trickles in can keep Receive going
        // for longer than timeoutMs in all.
        if (poll(&readable, 1, timeoutMs) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = read(m_master, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        got.append(buffer, static_cast<int>(n));
    }
    return got;
}

void CPtyPair::CloseMaster()
{
    if (m_master >= 0)
        close(m_master);
    m_master = -1;
}

} // namespace lucor::test
