#pragma once

// Names that are not regular files, for the cases that show that a file
// command refuses them at once: a FIFO whose far end a thread opens for
// whoever waits in its open, noting that it had to, and a device node of the
// test's own.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace lucor::test {

class CFifoWatch
{
public:
    explicit CFifoWatch(const QString& path) : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        if (m_made)
            m_thread = std::thread([this] { Watch(); });
    }
    ~CFifoWatch()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_made)
            ::unlink(m_path.constData());
    }
    CFifoWatch(const CFifoWatch&) = delete;
    CFifoWatch& operator=(const CFifoWatch&) = delete;

    bool Made() const { return m_made; }
    // Whether someone opened the FIFO and waited there for its far end.
    bool Freed() const { return m_freed; }
    // Whether the name still is the FIFO (and was not replaced by a file).
    bool StillAFifo() const
    {
        struct stat status;
        return ::lstat(m_path.constData(), &status) == 0 && S_ISFIFO(status.st_mode);
    }

private:
    void Watch()
    {
        while (!m_stop) {
            // A write end opens without waiting only while a reader is there.
            int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_freed = true;
                ::close(fd); // the reader sees the end of the file
            } else if ((fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) >= 0) {
                // With no writer a read finds the end at once; a writer that
                // waited is let through and read until it closes, so that it
                // never writes into a closed pipe.
                char byte;
                if (::read(fd, &byte, 1) != 0) {
                    m_freed = true;
                    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
                    while (::read(fd, &byte, 1) > 0) {
                    }
                }
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_freed{false};
    std::thread m_thread;
};

// A character device node like the null device, inside the test's folder, so
// that a write that wrongly replaces it harms nothing outside. Only root may
// make one; false otherwise.
inline bool MakeDeviceNode(const QString& path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}

inline bool IsCharacterDevice(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISCHR(status.st_mode);
}

} // namespace lucor::test
