#pragma once

#include <string>

namespace lucor {

// Texts from the library live in a per-thread slot that the next call of the
// same export overwrites: copy them at once.
inline std::string CopyLibraryText(const char* text)
{
    return text ? std::string(text) : std::string();
}

} // namespace lucor
