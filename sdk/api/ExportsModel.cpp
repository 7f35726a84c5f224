// Exported functions of the range-value, lighthead, circuit and signature interfaces.
#include <lucor/LucorSDK.h>

#include "api/CThreadResults.h"
#include "api/Handles.h"
#include "model/ILuLighthead.h"
#include "model/ILuLightheadCircuit.h"
#include "model/ILuSignatureBase.h"
#include "model/IRangeValue.h"

using namespace lucor;

namespace {

// These helpers turn range-value, lighthead, circuit and signature handles back into interfaces,
// and every export below forwards through one of them.
IRangeValue* RangeOf(lucor_IRangeValue* handle)
{
    return HandleCast<IRangeValue>(handle);
}

ILuLighthead* Head(lucor_ILuLighthead* handle)
{
    return HandleCast<ILuLighthead>(handle);
}

ILuLightheadCircuit* Circuit(lucor_ILuLightheadCircuit* handle)
{
    return HandleCast<ILuLightheadCircuit>(handle);
}

ILuSignatureBase* Signature(lucor_ILuSignature* handle)
{
    return HandleCast<ILuSignatureBase>(handle);
}

// Bytes go into the calling thread's byte array of the given slot, and *data stays readable until
// that thread fills the slot again.
void FillBytes(ByteArraySlot slot, const std::vector<unsigned char>& bytes, const unsigned char** data,
               unsigned* size)
{
    TResultArray<unsigned char>& array = CThreadResults::Instance().ThreadSet().bytes[slot];
    array.Fill(bytes);
    *data = array.Data();
    *size = static_cast<unsigned>(array.Count());
}

} // namespace

extern "C" {

double LUCOR_CALL lucor_IRangeValue_GetMin(lucor_IRangeValue* range)
{
    return RangeOf(range)->GetMin();
}

double LUCOR_CALL lucor_IRangeValue_GetMax(lucor_IRangeValue* range)
{
    return RangeOf(range)->GetMax();
}

double LUCOR_CALL lucor_IRangeValue_GetValue(lucor_IRangeValue* range)
{
    return RangeOf(range)->GetValue();
}

void LUCOR_CALL lucor_IRangeValue_SetValue(lucor_IRangeValue* range, double value)
{
    RangeOf(range)->SetValue(value);
}

double LUCOR_CALL lucor_IRangeValue_LimitRange(lucor_IRangeValue* range, double value)
{
    // The range value does the limiting itself; the host's value is passed on unchanged.
    return RangeOf(range)->LimitRange(value);
}

const char* LUCOR_CALL lucor_ILuLighthead_GetVendor(lucor_ILuLighthead* l)
{
    // Lighthead texts have slots apart from the controller's vendor, model and serial slots, so
    // reading a lighthead's serial number leaves a controller's serial text in place.
    return ResultText(SLOT_LIGHTHEAD_VENDOR, Head(l)->GetVendor());
}

const char* LUCOR_CALL lucor_ILuLighthead_GetModel(lucor_ILuLighthead* l)
{
    return ResultText(SLOT_LIGHTHEAD_MODEL, Head(l)->GetModel());
}

const char* LUCOR_CALL lucor_ILuLighthead_GetSerialNumber(lucor_ILuLighthead* l)
{
    return ResultText(SLOT_LIGHTHEAD_SERIAL_NUMBER, Head(l)->GetSerialNumber());
}

int LUCOR_CALL lucor_ILuLighthead_GetSignatureIndex(lucor_ILuLighthead* l)
{
    return Head(l)->GetSignatureIndex();
}

const char* LUCOR_CALL lucor_ILuLighthead_GetSignatureIdString(lucor_ILuLighthead* l)
{
    return ResultText(SLOT_LIGHTHEAD_SIGNATURE_ID, Head(l)->GetSignatureIdString());
}

bool LUCOR_CALL lucor_ILuLighthead_IsTemperatureSupported(lucor_ILuLighthead* l)
{
    return Head(l)->IsTemperatureSupported();
}

double LUCOR_CALL lucor_ILuLighthead_GetTemperature(lucor_ILuLighthead* l)
{
    return Head(l)->GetTemperature();
}

int LUCOR_CALL lucor_ILuLighthead_GetCircuitCount(lucor_ILuLighthead* l)
{
    return Head(l)->GetCircuitCount();
}

lucor_ILuLightheadCircuit* LUCOR_CALL lucor_ILuLighthead_GetCircuit(lucor_ILuLighthead* l, int index)
{
    // The circuit is picked by index and comes back as a handle for the lucor_ILuLightheadCircuit_
    // functions.
    return HandleCast<lucor_ILuLightheadCircuit>(Head(l)->GetCircuit(index));
}

const char* LUCOR_CALL lucor_ILuLightheadCircuit_GetDescription(lucor_ILuLightheadCircuit* k)
{
    return ResultText(SLOT_CIRCUIT_DESCRIPTION, Circuit(k)->GetDescription());
}

void LUCOR_CALL lucor_ILuLightheadCircuit_GetJoinedChannels(lucor_ILuLightheadCircuit* k, const int** channels,
                                                            unsigned* count)
{
    // There is only one int array per thread, so a second GetJoinedChannels call on the same
    // thread, for any circuit, replaces the channels returned by the first.
    TResultArray<int>& array = CThreadResults::Instance().ThreadSet().ints[0];
    array.Fill(Circuit(k)->GetJoinedChannels());
    *channels = array.Data();
    *count = static_cast<unsigned>(array.Count());
}

lucor_IRangeValue* LUCOR_CALL lucor_ILuLightheadCircuit_GetPulseCurrentRange(lucor_ILuLightheadCircuit* k)
{
    return HandleCast<lucor_IRangeValue>(Circuit(k)->GetPulseCurrentRange());
}

lucor_IRangeValue* LUCOR_CALL lucor_ILuLightheadCircuit_GetDCCurrentRange(lucor_ILuLightheadCircuit* k)
{
    return HandleCast<lucor_IRangeValue>(Circuit(k)->GetDCCurrentRange());
}

lucor_IRangeValue* LUCOR_CALL lucor_ILuLightheadCircuit_GetVoltageRange(lucor_ILuLightheadCircuit* k)
{
    return HandleCast<lucor_IRangeValue>(Circuit(k)->GetVoltageRange());
}

lucor_IRangeValue* LUCOR_CALL lucor_ILuLightheadCircuit_GetOnTimeRange(lucor_ILuLightheadCircuit* k)
{
    return HandleCast<lucor_IRangeValue>(Circuit(k)->GetOnTimeRange());
}

lucor_IRangeValue* LUCOR_CALL lucor_ILuLightheadCircuit_GetOffTimeRange(lucor_ILuLightheadCircuit* k)
{
    return HandleCast<lucor_IRangeValue>(Circuit(k)->GetOffTimeRange());
}

double LUCOR_CALL lucor_ILuLightheadCircuit_CalcMaxPulseCurrent(lucor_ILuLightheadCircuit* k, double onTime,
                                                                double offTime)
{
    // The Calc functions only forward their numbers to the circuit and return its result.
    return Circuit(k)->CalcMaxPulseCurrent(onTime, offTime);
}

double LUCOR_CALL lucor_ILuLightheadCircuit_CalcMaxOnTime(lucor_ILuLightheadCircuit* k, double current,
                                                          double offTime)
{
    return Circuit(k)->CalcMaxOnTime(current, offTime);
}

double LUCOR_CALL lucor_ILuLightheadCircuit_CalcMinOffTime(lucor_ILuLightheadCircuit* k, double current,
                                                           double onTime)
{
    return Circuit(k)->CalcMinOffTime(current, onTime);
}

double LUCOR_CALL lucor_ILuLightheadCircuit_CalcVoltage(lucor_ILuLightheadCircuit* k, double current)
{
    return Circuit(k)->CalcVoltage(current);
}

double LUCOR_CALL lucor_ILuLightheadCircuit_CalcCurrent(lucor_ILuLightheadCircuit* k, double voltage)
{
    return Circuit(k)->CalcCurrent(voltage);
}

char LUCOR_CALL lucor_ILuSignature_GetFamily(lucor_ILuSignature* s)
{
    return static_cast<char>(Signature(s)->GetFamily());
}

void LUCOR_CALL lucor_ILuSignature_GetId(lucor_ILuSignature* s, const unsigned char** id, unsigned* size)
{
    // The ID and the pages use different byte slots, so an ID already read stays valid while pages
    // are read.
    FillBytes(SLOT_SIGNATURE_ID, Signature(s)->GetId(), id, size);
}

int LUCOR_CALL lucor_ILuSignature_GetPagesCount(lucor_ILuSignature* s)
{
    return Signature(s)->GetPagesCount();
}

void LUCOR_CALL lucor_ILuSignature_GetPage(lucor_ILuSignature* s, int page, const unsigned char** data,
                                           unsigned* size)
{
    // page is forwarded as given, and each page read replaces the previous page's bytes on this
    // thread.
    FillBytes(SLOT_SIGNATURE_PAGE, Signature(s)->GetPage(page), data, size);
}

bool LUCOR_CALL lucor_ILuSignature_ArePagesFull(lucor_ILuSignature* s)
{
    return Signature(s)->ArePagesFull();
}

} // extern "C"
