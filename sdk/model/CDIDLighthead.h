#pragma once

#include "model/CLuLightheadBase.h"

namespace lucor {

class CDIDLightheadFormat;

// A digital-ID lighthead, built from its decoded description.
class CDIDLighthead : public CLuLightheadBase
{
public:
    // Replaces identity and circuits; the description's validity is the caller's to check.
    bool Init(int signatureIndex, const CDIDLightheadFormat& format);
};

} // namespace lucor
