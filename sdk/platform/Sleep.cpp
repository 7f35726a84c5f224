/*
 * Sleeps the whole span: after a signal, nanosleep resumes with the time it reported as left.
 */
#include "platform/Sleep.h"

#include <cerrno>
#include <ctime>

namespace lucor {

void SleepMilliseconds(long milliseconds)
{
    if (milliseconds <= 0)
        return;
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

} // namespace lucor
