#pragma once

// The reference of the line and file benchmarks: the same bytes read from
// memory, each line copied out once.
#include <benchmark/benchmark.h>

#include <QByteArray>

#include <cstring>

namespace lucor::bench {

// The number of lines.
inline int PassOverLines(const QByteArray& bytes, char end)
{
    char line[4096];
    int lines = 0;
    const char* at = bytes.constData();
    const char* stop = at + bytes.size();
    while (at < stop) {
        const char* found = static_cast<const char*>(std::memchr(at, end, static_cast<size_t>(stop - at)));
        const char* next = found ? found + 1 : stop;
        const size_t size = static_cast<size_t>(next - at);
        std::memcpy(line, at, size < sizeof line ? size : sizeof line);
        benchmark::DoNotOptimize(line);
        benchmark::ClobberMemory();
        at = next;
        ++lines;
    }
    return lines;
}

} // namespace lucor::bench
