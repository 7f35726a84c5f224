/*
 * Builds a digital-ID lighthead from a decoded description: it clears earlier state, copies the
 * identity strings and signature index, then appends one circuit per record.
 */
#include "model/CDIDLighthead.h"

#include "model/CDIDLightheadFormat.h"

namespace lucor {

bool CDIDLighthead::Init(int signatureIndex, const CDIDLightheadFormat& format)
{
    Clear();
    m_signatureIndex = signatureIndex;
    m_vendor = format.vendor;
    m_model = format.model;
    m_serialNumber = format.serial_number;
    m_signatureIdString = format.id;
    for (const CLightheadLEDData& record : format.circuits)
        AppendCircuit(new CLightheadLEDCircuit(record));
    return true;
}

} // namespace lucor
