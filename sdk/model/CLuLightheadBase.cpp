/*
 * Holds the lighthead's identity fields and owns its circuits through unique pointers, so Clear
 * and the destructor free them; lookups outside the list return null.
 */
#include "model/CLuLightheadBase.h"

namespace lucor {

CLuLightheadBase::~CLuLightheadBase()
{
    Clear();
}

const ILuLightheadCircuit* CLuLightheadBase::GetCircuit(int index) const
{
    return IsCircuitIndexValid(index) ? m_circuits[index].get() : nullptr;
}

ILuLightheadCircuit* CLuLightheadBase::GetCircuit(int index)
{
    return IsCircuitIndexValid(index) ? m_circuits[index].get() : nullptr;
}

void CLuLightheadBase::Clear()
{
    // Every field returns to its value at construction.
    m_signatureIndex = 0;
    m_signatureIdString.clear();
    m_vendor.clear();
    m_model.clear();
    m_serialNumber.clear();
    m_temperature = 0.0;
    m_temperatureSupported = false;
    m_circuits.clear();
}

void CLuLightheadBase::AppendCircuit(CLightheadLEDCircuit* circuit)
{
    if (circuit)
        m_circuits.emplace_back(circuit);
}

bool CLuLightheadBase::IsCircuitIndexValid(int index) const
{
    return index >= 0 && index < static_cast<int>(m_circuits.size());
}

} // namespace lucor
