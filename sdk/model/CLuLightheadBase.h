/*
 * Declares the lighthead base whose identity, signature and temperature fields derived classes
 * fill through protected members, while the circuits stay private and owned. Copying is deleted
 * because the circuits are owned through unique pointers. Both GetCircuit overloads hand out raw
 * pointers that stay valid only until Clear or destruction.
 */
#pragma once

#include "model/CLightheadLEDCircuit.h"
#include "model/ILuLighthead.h"

#include <memory>
#include <string>
#include <vector>

namespace lucor {

// A lighthead with its identity and the LED circuits it owns.
class CLuLightheadBase : public ILuLighthead
{
public:
    CLuLightheadBase() = default;
    ~CLuLightheadBase() override;
    CLuLightheadBase(const CLuLightheadBase&) = delete;
    CLuLightheadBase& operator=(const CLuLightheadBase&) = delete;

    const std::string& GetVendor() override { return m_vendor; }
    const std::string& GetModel() override { return m_model; }
    const std::string& GetSerialNumber() override { return m_serialNumber; }
    int GetSignatureIndex() override { return m_signatureIndex; }
    const std::string& GetSignatureIdString() override { return m_signatureIdString; }
    bool IsTemperatureSupported() override { return m_temperatureSupported; }
    double GetTemperature() override { return m_temperature; }
    // The count bounds the indices IsCircuitIndexValid accepts.
    int GetCircuitCount() override { return static_cast<int>(m_circuits.size()); }
    const ILuLightheadCircuit* GetCircuit(int index) const override;
    ILuLightheadCircuit* GetCircuit(int index) override;

    // Also frees every circuit, invalidating pointers from GetCircuit.
    void Clear();
    // Takes ownership; null is ignored.
    void AppendCircuit(CLightheadLEDCircuit* circuit);
    bool IsCircuitIndexValid(int index) const;

protected:
    int m_signatureIndex = 0;
    std::string m_signatureIdString;
    std::string m_vendor;
    std::string m_model;
    std::string m_serialNumber;
    bool m_temperatureSupported = false;
    double m_temperature = 0.0;

private:
    std::vector<std::unique_ptr<CLightheadLEDCircuit>> m_circuits;
};

} // namespace lucor
