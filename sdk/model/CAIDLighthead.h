#pragma once

#include "model/CLuLightheadBase.h"

#include <vector>

namespace lucor {

// An analog-ID lighthead: four circuits whose LED data follow from two ID bytes.
class CAIDLighthead : public CLuLightheadBase
{
public:
    // Needs at least two bytes; with fewer the lighthead stays empty (no
    // circuits, hence no limits made up for an unknown lighthead) and the
    // result is false. Further bytes are kept but not interpreted.
    bool Init(const std::vector<unsigned char>& analogId);
    std::vector<unsigned char> GetAnalogId() const { return m_analogId; }

private:
    std::vector<unsigned char> m_analogId;
};

} // namespace lucor
