#pragma once

namespace lucor {

// The system's id of the calling thread.
long CurrentThreadId();

// Waits until the thread of this process with that id has ended entirely:
// also its thread-end handlers have run, which a thread object's own wait
// does not cover. False when it still runs after timeoutMs.
bool WaitForThreadEnd(long threadId, long timeoutMs);

} // namespace lucor
