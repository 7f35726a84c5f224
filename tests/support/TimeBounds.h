#pragma once

// Wall-clock bounds of the tests. Each is set with room for a plain build on
// a busy machine; a run under a sanitizer or valgrind is that much slower
// again, by the factor that LUCOR_TEST_TIME_SCALE gives (scripts/test sets it
// for those runs; 1 when unset). Only bounds that show that something returns
// promptly or does not hang are scaled: a bound the code guarantees, such as
// a time-out that does not end before its time, stays as it is.
#include <QtGlobal>

#include <cmath>
#include <cstdlib>

namespace lucor::test {

inline double TimeScale()
{
    static const double scale = [] {
        const char* text = std::getenv("LUCOR_TEST_TIME_SCALE");
        const double value = text ? std::atof(text) : 1.0;
        return value >= 1.0 ? value : 1.0;
    }();
    return scale;
}

// A bound of ms milliseconds, as this run may take it.
inline qint64 ScaledMs(qint64 ms)
{
    return static_cast<qint64>(std::ceil(static_cast<double>(ms) * TimeScale()));
}

inline int ScaledMs(int ms)
{
    return static_cast<int>(ScaledMs(static_cast<qint64>(ms)));
}

// The same, but always below faultMs, the whole of a wait that the fault
// under test would take (a time-out the code guarantees): scaled alone, the
// bound would grow past that wait in a slow run and no longer see the fault.
inline qint64 ScaledMsBelow(qint64 ms, qint64 faultMs)
{
    return qMin(ScaledMs(ms), faultMs - 1);
}

} // namespace lucor::test
