#pragma once

#include <QtGlobal>

#include <vector>

namespace lucor {

// Waits until one of the sockets has something to read, up to milliseconds;
// true when one has. Descriptors below 0 are left out.
bool WaitUntilReadable(const std::vector<qintptr>& descriptors, int milliseconds);

} // namespace lucor
