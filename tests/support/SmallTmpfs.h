#pragma once

// A small tmpfs on a folder of its own, for as long as the object lives: a
// disk that can be filled to the last page. It is mounted only inside a
// private mount namespace (tools/scripts/mountns-run), so that no mount
// outlives the test program or shows outside it; elsewhere it is not
// mounted and Reason() says why.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace lucor::test {

class CSmallTmpfs
{
public:
    explicit CSmallTmpfs(int kib = 256)
    {
        const char* host = std::getenv("LUCOR_MOUNTNS_HOST");
        const QString own = QFile::symLinkTarget(QStringLiteral("/proc/self/ns/mnt"));
        if (!host || own.isEmpty() || own == QString::fromLocal8Bit(host)) {
            m_reason = QStringLiteral("not in a private mount namespace: run through tools/scripts/mountns-run");
            return;
        }
        if (!m_folder.isValid()) {
            m_reason = m_folder.errorString();
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0755";
        if (::mount("tmpfs", Native().constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
            m_reason = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
    }
    ~CSmallTmpfs()
    {
        if (m_mounted)
            ::umount2(Native().constData(), MNT_DETACH);
    }
    CSmallTmpfs(const CSmallTmpfs&) = delete;
    CSmallTmpfs& operator=(const CSmallTmpfs&) = delete;

    bool IsMounted() const { return m_mounted; }
    QString Reason() const { return m_reason; }
    QString Path() const { return m_folder.path(); }
    QString FilePath(const QString& name) const { return m_folder.filePath(name); }

    // Takes every free page but the given number with a file of its own
    // (".filler"), which no listing of the test's files counts. False when
    // the disk did not fill.
    bool Fill(int pagesLeft = 0)
    {
        const long page = ::sysconf(_SC_PAGESIZE);
        const QByteArray name = QFile::encodeName(FilePath(QStringLiteral(".filler")));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(int(page), 'f');
        off_t size = 0;
        while (::write(fd, block.constData(), size_t(block.size())) == block.size())
            size += page;
        const bool full = errno == ENOSPC;
        const bool left = ::ftruncate(fd, size - off_t(pagesLeft) * page) == 0;
        ::close(fd);
        return full && left && size >= off_t(pagesLeft) * page;
    }

private:
    QByteArray Native() const { return QFile::encodeName(m_folder.path()); }

    QTemporaryDir m_folder;
    QString m_reason;
    bool m_mounted = false;
};

} // namespace lucor::test
