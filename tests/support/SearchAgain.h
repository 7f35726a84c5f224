#pragma once

// A search made by a test whose subject is not the search: on a busy machine
// an answer can come after the search stopped listening for it, so the
// search is made again, a bounded number of times, until what the test needs
// is listed. The discovery tests search once and check what that found.
#include <functional>

namespace lucor::test {

constexpr int kSearchTries = 5;

// Runs search until listed() holds, at most kSearchTries times; whether it
// holds. A search that could not run (false) is not tried again.
inline bool SearchUntilListed(const std::function<bool()>& search, const std::function<bool()>& listed)
{
    for (int tries = 0; tries < kSearchTries; ++tries) {
        if (!search())
            return false;
        if (listed())
            return true;
    }
    return false;
}

} // namespace lucor::test
