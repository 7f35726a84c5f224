#pragma once

// The one place where a time in seconds (a host's time-out or what is left
// of it: any double, negative, huge or not a number) becomes the count that
// a wait or a loop takes. Every conversion saturates: a time-out beyond what
// an int holds must not wrap round into a negative wait, which returns at
// once and turns the wait around it into a spin.
#include <climits>

namespace lucor {

// Whole units in value, truncated toward zero, within 0 and INT_MAX; 0 for
// a value that is not a number.
inline int SaturatedCount(double value)
{
    if (!(value > 0.0))
        return 0;
    return value >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

// Seconds as the whole milliseconds of a wait (truncated toward zero), at
// most INT_MAX, about 24.8 days.
inline int MillisecondsOf(double seconds)
{
    return SaturatedCount(seconds * 1000.0);
}

// The tries of trySeconds each that seconds leave room for.
inline int TriesIn(double seconds, double trySeconds)
{
    return SaturatedCount(seconds / trySeconds);
}

} // namespace lucor
