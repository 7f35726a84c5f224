// A lighthead definition file of any bytes: read, then encoded into a
// signature as the signature editor does, decoded back into a lighthead,
// and written out again.
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "files/CDIDLightheadXMLReader.h"
#include "files/CDIDLightheadXMLWriter.h"
#include "model/CDIDLighthead.h"
#include "model/CDIDLightheadFormat.h"
#include "model/CEepromSignature.h"
#include "model/ILuLightheadCircuit.h"
#include "model/IRangeValue.h"

#include <QBuffer>

#include <cmath>

using namespace lucor;
using namespace lucor::fuzz;

namespace {

bool Read(const QByteArray& bytes, CDIDLightheadFormat& description)
{
    return ReadFromBytes<CDIDLightheadXMLReader>(bytes, &description);
}

void CheckRanges(ILuLightheadCircuit* circuit)
{
    for (IRangeValue* range : {circuit->GetPulseCurrentRange(), circuit->GetDCCurrentRange(),
                               circuit->GetVoltageRange(), circuit->GetOnTimeRange(), circuit->GetOffTimeRange()}) {
        LUCOR_FUZZ_CHECK(std::isfinite(range->GetMin()) && std::isfinite(range->GetMax()));
        LUCOR_FUZZ_CHECK(range->GetMin() <= range->GetValue() && range->GetValue() <= range->GetMax());
    }
}

} // namespace

LUCOR_FUZZ_TARGET(DidXml)
{
    CDIDLightheadFormat description;
    description.vendor = "untouched";
    const bool read = Read(Bytes(data, size), description);
    if (!read && description.vendor == "untouched")
        return;
    LUCOR_FUZZ_CHECK(description.circuits.size() <= static_cast<size_t>(LDID_MAX_CIRCUITS));
    if (!read)
        return;

    // Into a signature of the largest family, as the editor uploads it.
    CEepromSignature signature;
    signature.Init(EEPROM_FAMILY_80_PAGES);
    LUCOR_FUZZ_CHECK(description.WriteToSignature(signature));
    LUCOR_FUZZ_CHECK(signature.ArePagesFull());
    CDIDLightheadFormat decoded;
    LUCOR_FUZZ_CHECK(decoded.ReadFromSignature(signature));
    LUCOR_FUZZ_CHECK(decoded.circuits.size() == description.circuits.size());

    CDIDLighthead lighthead;
    LUCOR_FUZZ_CHECK(lighthead.Init(0, decoded));
    for (int k = 0; k < lighthead.GetCircuitCount(); ++k)
        CheckRanges(lighthead.GetCircuit(k));

    // What was read is written again, and reads back whole.
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    CDIDLightheadXMLWriter writer(&description);
    if (!writer.Write(&file))
        return;
    CDIDLightheadFormat again;
    LUCOR_FUZZ_CHECK(Read(file.data(), again));
    LUCOR_FUZZ_CHECK(again.vendor == description.vendor && again.model == description.model &&
                     again.serial_number == description.serial_number);
    LUCOR_FUZZ_CHECK(again.circuits.size() == description.circuits.size());
}
