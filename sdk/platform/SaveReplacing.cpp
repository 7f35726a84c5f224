#include "platform/SaveReplacing.h"

#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace lucor {

namespace {

SaveOutcome Failed(SaveFailure failure, const QString& reason)
{
    return SaveOutcome{failure, reason};
}

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A short write leaves no reason behind (a full disk or a size limit shows
// only in the write after it): one more byte at the end of the new file,
// which is dropped anyway, brings the system's. Then the device's own
// error, then the writer's.
QString WhyNotWritten(QFileDevice& file, const QString& writerReason)
{
    const off_t end = ::lseek(file.handle(), 0, SEEK_END);
    if (end >= 0 && ::pwrite(file.handle(), "", 1, end) < 0)
        return SystemReason(errno);
    if (file.error() == QFileDevice::NoError && !writerReason.isEmpty())
        return writerReason;
    return file.errorString();
}

// The mode of the file being replaced, all of it: QSaveFile carries over
// only the permission bits it knows, never set-user-ID, set-group-ID or
// sticky. False with errno for a name without a file.
bool ReplacedMode(const QString& fileName, mode_t* mode)
{
    struct stat status;
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0)
        return false;
    *mode = status.st_mode & 07777;
    return true;
}

} // namespace

SaveOutcome SaveReplacing(const QString& fileName, QIODevice::OpenMode mode, const SaveWriter& write)
{
    CRegularSaveFile file(fileName);
    if (!file.open(mode | QIODevice::WriteOnly))
        return Failed(SaveFailure::Create, file.errorString());
    QString reason;
    // A write that the buffer took fails only at the flush, and commit()
    // would not notice a failed flush: each is checked before the commit.
    const bool written = write(file, reason) && file.error() == QFileDevice::NoError;
    if (!written || !file.flush() || file.error() != QFileDevice::NoError) {
        reason = WhyNotWritten(file, reason);
        file.cancelWriting(); // the new file goes with the object
        return Failed(SaveFailure::Write, reason);
    }
    mode_t kept = 0;
    if (ReplacedMode(fileName, &kept) && ::fchmod(file.handle(), kept) != 0) {
        reason = SystemReason(errno);
        file.cancelWriting();
        return Failed(SaveFailure::Write, reason);
    }
    if (!file.commit())
        return Failed(SaveFailure::Write, file.errorString());
    return SaveOutcome{};
}

} // namespace lucor
