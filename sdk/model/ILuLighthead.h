/*
 * Declares the host-facing lighthead interface: identity texts, signature index and ID text,
 * temperature with a flag telling whether it is supported, and circuits reached by index.
 */
#pragma once

#include "api/IVirtual.h"

#include <string>

namespace lucor {

// Only pointers are used here, so a declaration suffices.
class ILuLightheadCircuit;

// One lighthead attached to a controller.
class ILuLighthead : public IVirtual
{
public:
    virtual const std::string& GetVendor() = 0;
    virtual const std::string& GetModel() = 0;
    virtual const std::string& GetSerialNumber() = 0;
    virtual int GetSignatureIndex() = 0;
    virtual const std::string& GetSignatureIdString() = 0;
    virtual bool IsTemperatureSupported() = 0;
    virtual double GetTemperature() = 0;
    virtual int GetCircuitCount() = 0;
    virtual const ILuLightheadCircuit* GetCircuit(int index) const = 0;
    virtual ILuLightheadCircuit* GetCircuit(int index) = 0;
};

} // namespace lucor
