#pragma once

#include <lucor/LucorSDK.h>

namespace lucor {

// A handle is the address of an interface sub-object; converting between the
// opaque C type and the interface never adjusts it.
template <typename To, typename From>
inline To* HandleCast(From* pointer)
{
    return static_cast<To*>(static_cast<void*>(pointer));
}

} // namespace lucor
