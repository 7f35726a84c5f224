// Time helpers of the API object; the program builds these in as well.
#include "api/CLucorAPI.h"

#include "platform/Sleep.h"
#include "platform/TimeCounts.h"

namespace lucor {

double CLucorAPI::RemainingTime(const QElapsedTimer* startTime, double maxWaitTime)
{
    const double left = maxWaitTime - static_cast<double>(startTime->elapsed()) / 1000.0;
    // A budget that is not a number leaves no time, so that no wait runs
    // without end.
    return left > 0.0 ? left : 0.0;
}

void CLucorAPI::Sleep(double seconds)
{
    SleepMilliseconds(MillisecondsOf(seconds));
}

} // namespace lucor
