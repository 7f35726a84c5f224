#pragma once

namespace lucor {

// Root of the library's interfaces, so that any interface pointer can be deleted.
class IVirtual
{
public:
    virtual ~IVirtual() = default;
};

} // namespace lucor
