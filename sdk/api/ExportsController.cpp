// Exported functions of the controller, timing and physical-output interfaces.
#include <lucor/LucorSDK.h>

#include "api/CThreadResults.h"
#include "api/Handles.h"
#include "controllers/ILuController.h"
#include "controllers/ILuPhysOutput.h"
#include "controllers/ILuTiming.h"
#include "model/ILuLighthead.h"
#include "model/ILuSignatureBase.h"
#include "model/IRangeValue.h"

using namespace lucor;

namespace {

// These three helpers turn a host handle back into its interface, and each exported function below
// forwards through one of them.
ILuController* Ctrl(lucor_ILuController* handle)
{
    return HandleCast<ILuController>(handle);
}

ILuTiming* Timing(lucor_ILuTiming* handle)
{
    return HandleCast<ILuTiming>(handle);
}

ILuPhysOutput* Output(lucor_ILuPhysOutput* handle)
{
    return HandleCast<ILuPhysOutput>(handle);
}

} // namespace

extern "C" {

// The status and connection calls return the interface's answer unchanged.
bool LUCOR_CALL lucor_ILuController_IsDummy(lucor_ILuController* c)
{
    return Ctrl(c)->IsDummy();
}

bool LUCOR_CALL lucor_ILuController_IsConnectable(lucor_ILuController* c)
{
    return Ctrl(c)->IsConnectable();
}

bool LUCOR_CALL lucor_ILuController_Connect(lucor_ILuController* c)
{
    return Ctrl(c)->Connect();
}

void LUCOR_CALL lucor_ILuController_Disconnect(lucor_ILuController* c)
{
    Ctrl(c)->Disconnect();
}

bool LUCOR_CALL lucor_ILuController_IsConnected(lucor_ILuController* c)
{
    return Ctrl(c)->IsConnected();
}

int LUCOR_CALL lucor_ILuController_GetConnectionType(lucor_ILuController* c)
{
    return Ctrl(c)->GetConnectionType();
}

const char* LUCOR_CALL lucor_ILuController_GetConnectionParam(lucor_ILuController* c, int index)
{
    // All indexes share one slot. On one thread, asking for param 1 overwrites the text returned
    // for param 0, so the host must copy a text before the next call.
    return ResultText(SLOT_CONNECTION_PARAM, Ctrl(c)->GetConnectionParam(index));
}

const char* LUCOR_CALL lucor_ILuController_GetUniqueAddress(lucor_ILuController* c)
{
    // Each text getter has its own slot, so the unique address and the model can be held at once
    // on one thread. Calling the same getter for a second controller replaces the first
    // controller's text.
    return ResultText(SLOT_UNIQUE_ADDRESS, Ctrl(c)->GetUniqueAddress());
}

const char* LUCOR_CALL lucor_ILuController_GetControllerModel(lucor_ILuController* c)
{
    return ResultText(SLOT_CONTROLLER_MODEL, Ctrl(c)->GetControllerModel());
}

const char* LUCOR_CALL lucor_ILuController_GetControllerVendor(lucor_ILuController* c)
{
    return ResultText(SLOT_CONTROLLER_VENDOR, Ctrl(c)->GetControllerVendor());
}

const char* LUCOR_CALL lucor_ILuController_GetSerialNumber(lucor_ILuController* c)
{
    return ResultText(SLOT_SERIAL_NUMBER, Ctrl(c)->GetSerialNumber());
}

const char* LUCOR_CALL lucor_ILuController_GetFirmwareVersion(lucor_ILuController* c)
{
    return ResultText(SLOT_FIRMWARE_VERSION, Ctrl(c)->GetFirmwareVersion());
}

const char* LUCOR_CALL lucor_ILuController_GetHardwareVersion(lucor_ILuController* c)
{
    return ResultText(SLOT_HARDWARE_VERSION, Ctrl(c)->GetHardwareVersion());
}

const char* LUCOR_CALL lucor_ILuController_GetUserDefinedName(lucor_ILuController* c)
{
    return ResultText(SLOT_USER_DEFINED_NAME, Ctrl(c)->GetUserDefinedName());
}

const char* LUCOR_CALL lucor_ILuController_GetUserDefinedGroup(lucor_ILuController* c)
{
    return ResultText(SLOT_USER_DEFINED_GROUP, Ctrl(c)->GetUserDefinedGroup());
}

const char* LUCOR_CALL lucor_ILuController_GetFaultText(lucor_ILuController* c)
{
    return ResultText(SLOT_FAULT_TEXT, Ctrl(c)->GetFaultText());
}

int LUCOR_CALL lucor_ILuController_GetFaultCode(lucor_ILuController* c)
{
    return Ctrl(c)->GetFaultCode();
}

double LUCOR_CALL lucor_ILuController_GetTemperature(lucor_ILuController* c)
{
    // Measured values are returned as doubles, with no conversion here.
    return Ctrl(c)->GetTemperature();
}

double LUCOR_CALL lucor_ILuController_GetInputVoltage(lucor_ILuController* c)
{
    return Ctrl(c)->GetInputVoltage();
}

double LUCOR_CALL lucor_ILuController_GetMaxInputPower(lucor_ILuController* c)
{
    return Ctrl(c)->GetMaxInputPower();
}

int LUCOR_CALL lucor_ILuController_GetStatusInfoCount(lucor_ILuController* c)
{
    return Ctrl(c)->GetStatusInfoCount();
}

const char* LUCOR_CALL lucor_ILuController_GetStatusInfoName(lucor_ILuController* c, int index)
{
    // Name and value have separate slots, so the name and value of one index can be used together.
    // The name of index 1 still replaces that of index 0 on the same thread.
    return ResultText(SLOT_STATUS_INFO_NAME, Ctrl(c)->GetStatusInfoName(index));
}

const char* LUCOR_CALL lucor_ILuController_GetStatusInfoValue(lucor_ILuController* c, int index)
{
    return ResultText(SLOT_STATUS_INFO_VALUE, Ctrl(c)->GetStatusInfoValue(index));
}

void LUCOR_CALL lucor_ILuController_ResetParamsToDefault(lucor_ILuController* c)
{
    Ctrl(c)->ResetParamsToDefault();
}

int LUCOR_CALL lucor_ILuController_GetRunningMode(lucor_ILuController* c)
{
    return Ctrl(c)->GetRunningMode();
}

void LUCOR_CALL lucor_ILuController_SetRunningMode(lucor_ILuController* c, int mode)
{
    Ctrl(c)->SetRunningMode(mode);
}

int LUCOR_CALL lucor_ILuController_GetAvailableRunningModes(lucor_ILuController* c)
{
    return Ctrl(c)->GetAvailableRunningModes();
}

lucor_ILuTiming* LUCOR_CALL lucor_ILuController_GetTiming(lucor_ILuController* c)
{
    // The timing and physical-output interfaces come back as handles of their own families, for
    // the lucor_ILuTiming_ and lucor_ILuPhysOutput_ functions below.
    return HandleCast<lucor_ILuTiming>(Ctrl(c)->GetTiming());
}

lucor_ILuPhysOutput* LUCOR_CALL lucor_ILuController_GetPhysOutput(lucor_ILuController* c)
{
    return HandleCast<lucor_ILuPhysOutput>(Ctrl(c)->GetPhysOutput());
}

bool LUCOR_CALL lucor_ILuController_IsLightheadAutoDetectable(lucor_ILuController* c)
{
    return Ctrl(c)->IsLightheadAutoDetectable();
}

bool LUCOR_CALL lucor_ILuController_LoadLightheadDefFromFile(lucor_ILuController* c, const char* fileName)
{
    // The file name is passed on as a C string, and the flag comes back unchanged.
    return Ctrl(c)->LoadLightheadDefFromFile(fileName);
}

int LUCOR_CALL lucor_ILuController_GetSignatureCount(lucor_ILuController* c)
{
    return Ctrl(c)->GetSignatureCount();
}

lucor_ILuSignature* LUCOR_CALL lucor_ILuController_GetSignature(lucor_ILuController* c, int index)
{
    // Signatures and lightheads are handed out as handles by index, and the index is passed on
    // unchanged.
    return HandleCast<lucor_ILuSignature>(Ctrl(c)->GetSignature(index));
}

int LUCOR_CALL lucor_ILuController_GetLightheadCount(lucor_ILuController* c)
{
    return Ctrl(c)->GetLightheadCount();
}

lucor_ILuLighthead* LUCOR_CALL lucor_ILuController_GetLighthead(lucor_ILuController* c, int index)
{
    return HandleCast<lucor_ILuLighthead>(Ctrl(c)->GetLighthead(index));
}

void LUCOR_CALL lucor_ILuController_CheckParams(lucor_ILuController* c)
{
    Ctrl(c)->CheckParams();
}

int LUCOR_CALL lucor_ILuController_GetAvailableTransactionTypes(lucor_ILuController* c)
{
    return Ctrl(c)->GetAvailableTransactionTypes();
}

bool LUCOR_CALL lucor_ILuController_BeginTransaction(lucor_ILuController* c, int type)
{
    // The transaction calls only forward: the type goes in and the flags and codes come back as
    // they are.
    return Ctrl(c)->BeginTransaction(type);
}

int LUCOR_CALL lucor_ILuController_GetTransaction(lucor_ILuController* c)
{
    return Ctrl(c)->GetTransaction();
}

bool LUCOR_CALL lucor_ILuController_IsTransactionDone(lucor_ILuController* c)
{
    return Ctrl(c)->IsTransactionDone();
}

bool LUCOR_CALL lucor_ILuController_WaitForTransaction(lucor_ILuController* c)
{
    return Ctrl(c)->WaitForTransaction();
}

void LUCOR_CALL lucor_ILuController_AbortTransaction(lucor_ILuController* c)
{
    Ctrl(c)->AbortTransaction();
}

bool LUCOR_CALL lucor_ILuController_SaveParamsToFile(lucor_ILuController* c, const char* fileName)
{
    return Ctrl(c)->SaveParamsToFile(fileName);
}

bool LUCOR_CALL lucor_ILuController_LoadParamsFromFile(lucor_ILuController* c, const char* fileName)
{
    // Save and load take the host's file name text as it is and return the interface's flag.
    return Ctrl(c)->LoadParamsFromFile(fileName);
}

bool LUCOR_CALL lucor_ILuController_SendSoftwareTrigger(lucor_ILuController* c, int triggerIndex)
{
    return Ctrl(c)->SendSoftwareTrigger(triggerIndex);
}

const char* LUCOR_CALL lucor_ILuController_GetDescriptionFileName(lucor_ILuController* c)
{
    return ResultText(SLOT_DESCRIPTION_FILE_NAME, Ctrl(c)->GetDescriptionFileName());
}

void LUCOR_CALL lucor_ILuController_SetBuffersForRawSend(lucor_ILuController* c, const char* command,
                                                         int commandSize, char* replyBuffer, int replyBufferSize,
                                                         const char* endMarker, int endMarkerSize)
{
    // Pointers and sizes are passed on as they are; nothing is copied or checked here.
    Ctrl(c)->SetBuffersForRawSend(command, commandSize, replyBuffer, replyBufferSize, endMarker, endMarkerSize);
}

bool LUCOR_CALL lucor_ILuController_ChangeConnectionParams(lucor_ILuController* c, const char** values,
                                                           unsigned* count)
{
    // The values are copied into the calling thread's params vector, which is reused from call to
    // call. Resizing to *count first drops any leftovers: after a call with five params, a call
    // with three leaves exactly three.
    std::vector<std::string>& params = CThreadResults::Instance().ThreadSet().params;
    params.resize(*count);
    // values must hold at least *count texts, and each must be a terminated text, since
    // std::string reads it up to its terminator.
    for (unsigned i = 0; i < *count; ++i)
        params[i] = values[i];
    // The controller gets this thread's filled vector, not the host's array.
    return Ctrl(c)->ChangeConnectionParams(params);
}

int LUCOR_CALL lucor_ILuTiming_GetTriggerEdge(lucor_ILuTiming* t)
{
    return Timing(t)->GetTriggerEdge();
}

void LUCOR_CALL lucor_ILuTiming_SetTriggerEdge(lucor_ILuTiming* t, int edge)
{
    Timing(t)->SetTriggerEdge(edge);
}

int LUCOR_CALL lucor_ILuTiming_GetTriggerInputCount(lucor_ILuTiming* t)
{
    return Timing(t)->GetTriggerInputCount();
}

int LUCOR_CALL lucor_ILuTiming_GetTriggerMode(lucor_ILuTiming* t, int input)
{
    // input selects one trigger input and is passed on unchanged, as in the other per-input timing
    // calls.
    return Timing(t)->GetTriggerMode(input);
}

void LUCOR_CALL lucor_ILuTiming_SetTriggerMode(lucor_ILuTiming* t, int input, int mode)
{
    Timing(t)->SetTriggerMode(input, mode);
}

bool LUCOR_CALL lucor_ILuTiming_IsTriggerActiveAvailable(lucor_ILuTiming* t)
{
    return Timing(t)->IsTriggerActiveAvailable();
}

int LUCOR_CALL lucor_ILuTiming_GetTriggerActive(lucor_ILuTiming* t, int input)
{
    return Timing(t)->GetTriggerActive(input);
}

void LUCOR_CALL lucor_ILuTiming_SetTriggerActive(lucor_ILuTiming* t, int input, int active)
{
    Timing(t)->SetTriggerActive(input, active);
}

lucor_IRangeValue* LUCOR_CALL lucor_ILuTiming_GetTriggerDelayTime(lucor_ILuTiming* t, int input)
{
    // The delay, on and off times come back as range-value handles, which are read and set through
    // the lucor_IRangeValue_ functions.
    return HandleCast<lucor_IRangeValue>(Timing(t)->GetTriggerDelayTime(input));
}

lucor_IRangeValue* LUCOR_CALL lucor_ILuTiming_GetTriggerOnTime(lucor_ILuTiming* t, int input)
{
    return HandleCast<lucor_IRangeValue>(Timing(t)->GetTriggerOnTime(input));
}

lucor_IRangeValue* LUCOR_CALL lucor_ILuTiming_GetTriggerOffTime(lucor_ILuTiming* t, int input)
{
    return HandleCast<lucor_IRangeValue>(Timing(t)->GetTriggerOffTime(input));
}

int LUCOR_CALL lucor_ILuTiming_GetTriggerEventCount(lucor_ILuTiming* t, int input)
{
    return Timing(t)->GetTriggerEventCount(input);
}

int LUCOR_CALL lucor_ILuPhysOutput_GetVoltageOutputsCount(lucor_ILuPhysOutput* p)
{
    // Voltage outputs and current channels are indexed separately, and each index is forwarded as
    // given.
    return Output(p)->GetVoltageOutputsCount();
}

lucor_IRangeValue* LUCOR_CALL lucor_ILuPhysOutput_GetVoltageOutputParams(lucor_ILuPhysOutput* p, int output)
{
    return HandleCast<lucor_IRangeValue>(Output(p)->GetVoltageOutputParams(output));
}

void LUCOR_CALL lucor_ILuPhysOutput_SetVoltageOutputAutosense(lucor_ILuPhysOutput* p, int output, bool on)
{
    Output(p)->SetVoltageOutputAutosense(output, on);
}

bool LUCOR_CALL lucor_ILuPhysOutput_GetVoltageOutputAutosense(lucor_ILuPhysOutput* p, int output)
{
    return Output(p)->GetVoltageOutputAutosense(output);
}

double LUCOR_CALL lucor_ILuPhysOutput_GetVoltageOutputOptimal(lucor_ILuPhysOutput* p, int output)
{
    return Output(p)->GetVoltageOutputOptimal(output);
}

double LUCOR_CALL lucor_ILuPhysOutput_GetVoltageOutputMeasure(lucor_ILuPhysOutput* p, int output)
{
    return Output(p)->GetVoltageOutputMeasure(output);
}

int LUCOR_CALL lucor_ILuPhysOutput_GetCurrentOutputsCount(lucor_ILuPhysOutput* p)
{
    return Output(p)->GetCurrentOutputsCount();
}

lucor_IRangeValue* LUCOR_CALL lucor_ILuPhysOutput_GetCurrentOutputParams(lucor_ILuPhysOutput* p, int channel)
{
    return HandleCast<lucor_IRangeValue>(Output(p)->GetCurrentOutputParams(channel));
}

double LUCOR_CALL lucor_ILuPhysOutput_GetLoadCurrentMeasure(lucor_ILuPhysOutput* p, int channel)
{
    return Output(p)->GetLoadCurrentMeasure(channel);
}

double LUCOR_CALL lucor_ILuPhysOutput_GetLoadVoltageMeasure(lucor_ILuPhysOutput* p, int channel)
{
    return Output(p)->GetLoadVoltageMeasure(channel);
}

int LUCOR_CALL lucor_ILuPhysOutput_GetTriggerIndex(lucor_ILuPhysOutput* p, int channel)
{
    return Output(p)->GetTriggerIndex(channel);
}

void LUCOR_CALL lucor_ILuPhysOutput_SetTriggerIndex(lucor_ILuPhysOutput* p, int channel, int triggerIndex)
{
    Output(p)->SetTriggerIndex(channel, triggerIndex);
}

bool LUCOR_CALL lucor_ILuPhysOutput_GetCircuitIndex(lucor_ILuPhysOutput* p, int channel, int* lightheadIndex,
                                                    int* circuitIndex)
{
    // The host's two pointers are handed on unchanged together with the channel, and the flag
    // comes back as it is.
    return Output(p)->GetCircuitIndex(channel, lightheadIndex, circuitIndex);
}

} // extern "C"
