#pragma once

// The bytes the process holds, for tests that show that input does not grow
// memory without bound. A sanitizer keeps freed memory back for a while and
// shadows what is in use, so under one the bytes its allocator hands out
// stand for the resident pages.
#include <QByteArray>
#include <QFile>
#include <QList>

#include <unistd.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUCOR_TEST_SANITIZED 1
// The sanitizers' runtime has it; not every compiler ships its header.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace lucor::test {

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

} // namespace lucor::test
