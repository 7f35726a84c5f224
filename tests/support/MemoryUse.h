#pragma once

// What the process takes of memory, for tests that bound it.
#include <QFile>
#include <QList>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUCOR_TEST_SANITIZED 1
// The sanitizers' runtime has it; not every compiler ships its header.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace lucor::test {

// The bytes the process holds. A sanitizer keeps freed memory back for a
// while and shadows what is in use, so under one the bytes its allocator
// hands out stand for the resident pages.
inline qint64 MemoryInUse()
{
#ifdef LUCOR_TEST_SANITIZED
    return static_cast<qint64>(__sanitizer_get_current_allocated_bytes());
#else
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
#endif
}

// The most address space the process has held at once, in bytes. It grows
// with a large allocation even when the allocation is freed at once and
// its pages were never touched (so never resident).
inline qint64 PeakAddressSpace()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmPeak:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace lucor::test
