/*
 * Opens files through QFile and QSaveFile only when the name is a regular file, refusing folders,
 * pipes, sockets and devices with a translated reason. CRegularFile opens the descriptor itself
 * non-blocking, so a FIFO never stalls the open, checks the type on that descriptor, restores
 * blocking and truncates as QFile would, then hands the descriptor to QFile, which then closes it.
 * CRegularSaveFile only checks the name before QSaveFile opens.
 */
#include "platform/RegularFile.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lucor {

namespace {

QString NotAFile()
{
    return QCoreApplication::translate("RegularFile", "Not a regular file: a folder, pipe, socket or device.");
}

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int OpenFlags(QIODevice::OpenMode mode)
{
    const bool reads = mode & QIODevice::ReadOnly;
    // Append counts as writing.
    const bool writes = mode & (QIODevice::WriteOnly | QIODevice::Append);
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (writes)
        flags |= (reads ? O_RDWR : O_WRONLY) | O_CREAT;
    else
        flags |= O_RDONLY;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    return flags;
}

// As QFile: writing without reading or appending replaces the content.
bool Truncates(QIODevice::OpenMode mode)
{
    return (mode & QIODevice::Truncate) ||
           ((mode & QIODevice::WriteOnly) && !(mode & (QIODevice::ReadOnly | QIODevice::Append)));
}

} // namespace

bool CRegularFile::open(OpenMode mode)
{
    // Already open: QFile's own open fails and sets its error.
    if (isOpen())
        return QFile::open(mode); // lets QFile report it
    const QByteArray name = encodeName(fileName());
    // A first look opens nothing, so that a pipe never sees a peer; the
    // check after the open covers a name that changed in between.
    struct stat status;
    // A missing name passes, so that writing can create it.
    if (::stat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        setErrorString(NotAFile());
        return false;
    }
    int fd;
    // An open interrupted by a signal is retried.
    do
        fd = ::open(name.constData(), OpenFlags(mode), 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        setErrorString(SystemReason(errno));
        return false;
    }
    QString reason;
    if (::fstat(fd, &status) != 0)
        reason = SystemReason(errno);
    else if (!S_ISREG(status.st_mode))
        reason = NotAFile();
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
             (Truncates(mode) && ::ftruncate(fd, 0) != 0))
        reason = SystemReason(errno);
    if (!reason.isEmpty()) {
        ::close(fd);
        setErrorString(reason);
        return false;
    }
    // On success QFile owns the descriptor; on failure it must be closed here.
    if (QFile::open(fd, mode, AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

bool CRegularSaveFile::open(OpenMode mode)
{
    struct stat status;
    // A missing name passes, so new files can be saved.
    if (::stat(QFile::encodeName(fileName()).constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        setErrorString(NotAFile());
        return false;
    }
    return QSaveFile::open(mode);
}

} // namespace lucor
