#pragma once

namespace lucor {

// Suspends the calling thread; a signal does not cut the sleep short.
void SleepMilliseconds(long milliseconds);

} // namespace lucor
