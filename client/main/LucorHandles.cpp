/*
 * Implements the typed handles over the library's C exports. Each method turns its handle's stored
 * pointer into the matching library struct type with a C overload, calls the export of the same
 * name, and wraps any returned pointer in a new handle value. Library texts pass through
 * CopyLibraryText and byte arrays through Bytes, so what a method returns belongs to the program.
 * Controllers come from the API handle; timing, output, lighthead and signature handles come from
 * a controller, circuits from a lighthead, and range values from timing and output handles.
 */
#include "main/LucorHandles.h"
#include "main/CallbackDispatch.h"
#include "main/LibraryText.h"

#include <lucor/LucorSDK.h>

namespace lucor {

namespace {

// Each overload gives back the raw pointer of one handle type; there is no null test, so a
// default-made handle reaches the export as null.
lucor_ILucorAPI* C(const ILucorAPI& h)
{
    return static_cast<lucor_ILucorAPI*>(h.Handle());
}
lucor_ILuController* C(const ILuController& h)
{
    return static_cast<lucor_ILuController*>(h.Handle());
}
lucor_ILuTiming* C(const ILuTiming& h)
{
    return static_cast<lucor_ILuTiming*>(h.Handle());
}
lucor_ILuPhysOutput* C(const ILuPhysOutput& h)
{
    return static_cast<lucor_ILuPhysOutput*>(h.Handle());
}
lucor_ILuLighthead* C(const ILuLighthead& h)
{
    return static_cast<lucor_ILuLighthead*>(h.Handle());
}
lucor_ILuLightheadCircuit* C(const ILuLightheadCircuit& h)
{
    return static_cast<lucor_ILuLightheadCircuit*>(h.Handle());
}
lucor_IRangeValue* C(const IRangeValue& h)
{
    return static_cast<lucor_IRangeValue*>(h.Handle());
}

// Copies size bytes out of library memory into an owned vector; a null data pointer gives an empty
// vector whatever size says.
std::vector<unsigned char> Bytes(const unsigned char* data, unsigned size)
{
    return data ? std::vector<unsigned char>(data, data + size) : std::vector<unsigned char>();
}

} // namespace

void InitLucorAPI()
{
    lucor_InitLucorAPI();
}

void ExitLucorAPI()
{
    // The API pointer is read while the library still runs; it is handed to ForgetCallbackHandler
    // only after the shutdown, so the pointer is never read from the library after
    // lucor_ExitLucorAPI.
    void* api = lucor_GetLucorAPI();
    lucor_ExitLucorAPI();
    ForgetCallbackHandler(api);
}

ILucorAPI GetLucorAPI()
{
    // Every call builds a fresh handle; handles from two calls compare equal whenever the library
    // returns the same pointer.
    return ILucorAPI(lucor_GetLucorAPI());
}

// ---- IRangeValue ----

double IRangeValue::GetMin() const
{
    // The range getters read the limits and the value from the library on every call; the handle
    // caches nothing.
    return lucor_IRangeValue_GetMin(C(*this));
}
double IRangeValue::GetMax() const
{
    return lucor_IRangeValue_GetMax(C(*this));
}
double IRangeValue::GetValue() const
{
    return lucor_IRangeValue_GetValue(C(*this));
}
void IRangeValue::SetValue(double value) const
{
    // The value is passed on unchanged; it is not checked against GetMin or GetMax here.
    lucor_IRangeValue_SetValue(C(*this), value);
}

// ---- ILuLightheadCircuit, ILuLighthead ----

std::string ILuLightheadCircuit::GetDescription() const
{
    return CopyLibraryText(lucor_ILuLightheadCircuit_GetDescription(C(*this)));
}

std::string ILuLighthead::GetVendor() const
{
    // The four lighthead texts come from four different exports, so reading them one after another
    // is fine even though each export reuses its own slot.
    return CopyLibraryText(lucor_ILuLighthead_GetVendor(C(*this)));
}
std::string ILuLighthead::GetModel() const
{
    return CopyLibraryText(lucor_ILuLighthead_GetModel(C(*this)));
}
std::string ILuLighthead::GetSerialNumber() const
{
    return CopyLibraryText(lucor_ILuLighthead_GetSerialNumber(C(*this)));
}
std::string ILuLighthead::GetSignatureIdString() const
{
    return CopyLibraryText(lucor_ILuLighthead_GetSignatureIdString(C(*this)));
}
ILuLightheadCircuit ILuLighthead::GetCircuit(int index) const
{
    // The index goes through unchanged, and the circuit handle holds whatever pointer the export
    // returns; IsNull on it tells whether one came back.
    return ILuLightheadCircuit(lucor_ILuLighthead_GetCircuit(C(*this), index));
}

// ---- ILuTiming ----

int ILuTiming::GetTriggerEdge() const
{
    // Edge, mode and active state are plain ints passed both ways without translation.
    return lucor_ILuTiming_GetTriggerEdge(C(*this));
}
void ILuTiming::SetTriggerEdge(int edge) const
{
    lucor_ILuTiming_SetTriggerEdge(C(*this), edge);
}
int ILuTiming::GetTriggerInputCount() const
{
    return lucor_ILuTiming_GetTriggerInputCount(C(*this));
}
// The per-input methods hand the input index on unchanged; GetTriggerInputCount gives how many
// inputs there are.
int ILuTiming::GetTriggerMode(int input) const
{
    return lucor_ILuTiming_GetTriggerMode(C(*this), input);
}
void ILuTiming::SetTriggerMode(int input, int mode) const
{
    lucor_ILuTiming_SetTriggerMode(C(*this), input, mode);
}
bool ILuTiming::IsTriggerActiveAvailable() const
{
    return lucor_ILuTiming_IsTriggerActiveAvailable(C(*this));
}
int ILuTiming::GetTriggerActive(int input) const
{
    return lucor_ILuTiming_GetTriggerActive(C(*this), input);
}
void ILuTiming::SetTriggerActive(int input, int active) const
{
    lucor_ILuTiming_SetTriggerActive(C(*this), input, active);
}
IRangeValue ILuTiming::GetTriggerDelayTime(int input) const
{
    // The three times come back as range value handles, so reading and setting them goes through
    // IRangeValue, not through this class.
    return IRangeValue(lucor_ILuTiming_GetTriggerDelayTime(C(*this), input));
}
IRangeValue ILuTiming::GetTriggerOnTime(int input) const
{
    return IRangeValue(lucor_ILuTiming_GetTriggerOnTime(C(*this), input));
}
IRangeValue ILuTiming::GetTriggerOffTime(int input) const
{
    return IRangeValue(lucor_ILuTiming_GetTriggerOffTime(C(*this), input));
}
int ILuTiming::GetTriggerEventCount(int input) const
{
    return lucor_ILuTiming_GetTriggerEventCount(C(*this), input);
}

// ---- ILuPhysOutput ----

int ILuPhysOutput::GetVoltageOutputsCount() const
{
    // Voltage outputs and current channels are counted separately; voltage methods take an output
    // index, while current, measure and trigger methods take a channel index.
    return lucor_ILuPhysOutput_GetVoltageOutputsCount(C(*this));
}
IRangeValue ILuPhysOutput::GetVoltageOutputParams(int output) const
{
    return IRangeValue(lucor_ILuPhysOutput_GetVoltageOutputParams(C(*this), output));
}
void ILuPhysOutput::SetVoltageOutputAutosense(int output, bool on) const
{
    lucor_ILuPhysOutput_SetVoltageOutputAutosense(C(*this), output, on);
}
bool ILuPhysOutput::GetVoltageOutputAutosense(int output) const
{
    return lucor_ILuPhysOutput_GetVoltageOutputAutosense(C(*this), output);
}
double ILuPhysOutput::GetVoltageOutputOptimal(int output) const
{
    return lucor_ILuPhysOutput_GetVoltageOutputOptimal(C(*this), output);
}
double ILuPhysOutput::GetVoltageOutputMeasure(int output) const
{
    return lucor_ILuPhysOutput_GetVoltageOutputMeasure(C(*this), output);
}
int ILuPhysOutput::GetCurrentOutputsCount() const
{
    return lucor_ILuPhysOutput_GetCurrentOutputsCount(C(*this));
}
IRangeValue ILuPhysOutput::GetCurrentOutputParams(int channel) const
{
    return IRangeValue(lucor_ILuPhysOutput_GetCurrentOutputParams(C(*this), channel));
}
double ILuPhysOutput::GetLoadCurrentMeasure(int channel) const
{
    return lucor_ILuPhysOutput_GetLoadCurrentMeasure(C(*this), channel);
}
double ILuPhysOutput::GetLoadVoltageMeasure(int channel) const
{
    return lucor_ILuPhysOutput_GetLoadVoltageMeasure(C(*this), channel);
}
int ILuPhysOutput::GetTriggerIndex(int channel) const
{
    // Reads and writes the channel's trigger index as a plain int, with no check against the
    // timing's input count.
    return lucor_ILuPhysOutput_GetTriggerIndex(C(*this), channel);
}
void ILuPhysOutput::SetTriggerIndex(int channel, int triggerIndex) const
{
    lucor_ILuPhysOutput_SetTriggerIndex(C(*this), channel, triggerIndex);
}
bool ILuPhysOutput::GetCircuitIndex(int channel, int* lightheadIndex, int* circuitIndex) const
{
    // Both indexes are written only by the export through the caller's pointers; nothing here sets
    // them first, so callers who read them after a false result must set them beforehand.
    return lucor_ILuPhysOutput_GetCircuitIndex(C(*this), channel, lightheadIndex, circuitIndex);
}

// ---- ILuSignatureInterface ----

int ILuSignatureInterface::GetFamily()
{
    // The family code is the first ID byte.
    return static_cast<unsigned char>(lucor_ILuSignature_GetFamily(static_cast<lucor_ILuSignature*>(m_handle)));
}
std::vector<unsigned char> ILuSignatureInterface::GetId()
{
    // Starting from a null pointer and a zero size means the result is empty if the export leaves
    // both untouched.
    const unsigned char* data = nullptr;
    unsigned size = 0;
    // The signature methods cast m_handle directly, because this class derives from
    // ILuSignatureBase rather than TInterfaceBase and has no C overload.
    lucor_ILuSignature_GetId(static_cast<lucor_ILuSignature*>(m_handle), &data, &size);
    return Bytes(data, size);
}
int ILuSignatureInterface::GetPagesCount()
{
    return lucor_ILuSignature_GetPagesCount(static_cast<lucor_ILuSignature*>(m_handle));
}
std::vector<unsigned char> ILuSignatureInterface::GetPage(int index)
{
    const unsigned char* data = nullptr;
    unsigned size = 0;
    // The page index is passed unchanged; GetPagesCount gives how many pages there are.
    lucor_ILuSignature_GetPage(static_cast<lucor_ILuSignature*>(m_handle), index, &data, &size);
    return Bytes(data, size);
}
bool ILuSignatureInterface::ArePagesFull()
{
    return lucor_ILuSignature_ArePagesFull(static_cast<lucor_ILuSignature*>(m_handle));
}

// ---- ILuController ----

bool ILuController::IsConnectable() const
{
    return lucor_ILuController_IsConnectable(C(*this));
}
bool ILuController::Connect() const
{
    return lucor_ILuController_Connect(C(*this));
}
void ILuController::Disconnect() const
{
    lucor_ILuController_Disconnect(C(*this));
}
bool ILuController::IsConnected() const
{
    return lucor_ILuController_IsConnected(C(*this));
}
int ILuController::GetConnectionType() const
{
    return lucor_ILuController_GetConnectionType(C(*this));
}
std::string ILuController::GetConnectionParam(int index) const
{
    // Parameters are read one index at a time, and each text is copied before the next call reuses
    // the slot.
    return CopyLibraryText(lucor_ILuController_GetConnectionParam(C(*this), index));
}
bool ILuController::ChangeConnectionParams(const std::vector<std::string>& params) const
{
    // Builds an array of C pointers into the caller's strings; they stay valid for the whole call
    // because params is held by const reference. With two parameters the array holds two pointers
    // and count is 2.
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const std::string& param : params)
        values.push_back(param.c_str());
    // The count is passed by address, but only the bool result is returned; whatever the export
    // leaves in count is not read.
    unsigned count = static_cast<unsigned>(values.size());
    return lucor_ILuController_ChangeConnectionParams(C(*this), values.data(), &count);
}
std::string ILuController::GetUniqueAddress() const
{
    return CopyLibraryText(lucor_ILuController_GetUniqueAddress(C(*this)));
}
std::string ILuController::GetControllerModel() const
{
    return CopyLibraryText(lucor_ILuController_GetControllerModel(C(*this)));
}
std::string ILuController::GetControllerVendor() const
{
    return CopyLibraryText(lucor_ILuController_GetControllerVendor(C(*this)));
}
std::string ILuController::GetSerialNumber() const
{
    return CopyLibraryText(lucor_ILuController_GetSerialNumber(C(*this)));
}
std::string ILuController::GetFirmwareVersion() const
{
    return CopyLibraryText(lucor_ILuController_GetFirmwareVersion(C(*this)));
}
std::string ILuController::GetHardwareVersion() const
{
    return CopyLibraryText(lucor_ILuController_GetHardwareVersion(C(*this)));
}
std::string ILuController::GetUserDefinedName() const
{
    return CopyLibraryText(lucor_ILuController_GetUserDefinedName(C(*this)));
}
std::string ILuController::GetUserDefinedGroup() const
{
    return CopyLibraryText(lucor_ILuController_GetUserDefinedGroup(C(*this)));
}
int ILuController::GetFaultCode() const
{
    return lucor_ILuController_GetFaultCode(C(*this));
}
// Temperature, voltage and power are returned as the library gives them, with no change of units.
double ILuController::GetTemperature() const
{
    return lucor_ILuController_GetTemperature(C(*this));
}
double ILuController::GetInputVoltage() const
{
    return lucor_ILuController_GetInputVoltage(C(*this));
}
double ILuController::GetMaxInputPower() const
{
    return lucor_ILuController_GetMaxInputPower(C(*this));
}
int ILuController::GetStatusInfoCount() const
{
    return lucor_ILuController_GetStatusInfoCount(C(*this));
}
std::string ILuController::GetStatusInfoName(int index) const
{
    // The name and the value at one index come from two separate exports, so each is copied on its
    // own.
    return CopyLibraryText(lucor_ILuController_GetStatusInfoName(C(*this), index));
}
std::string ILuController::GetStatusInfoValue(int index) const
{
    return CopyLibraryText(lucor_ILuController_GetStatusInfoValue(C(*this), index));
}
int ILuController::GetRunningMode() const
{
    return lucor_ILuController_GetRunningMode(C(*this));
}
void ILuController::SetRunningMode(int mode) const
{
    lucor_ILuController_SetRunningMode(C(*this), mode);
}
int ILuController::GetAvailableRunningModes() const
{
    return lucor_ILuController_GetAvailableRunningModes(C(*this));
}
ILuTiming ILuController::GetTiming() const
{
    // GetTiming and GetPhysOutput make a new handle on every call; handles from one controller
    // compare equal when the library hands back the same pointer.
    return ILuTiming(lucor_ILuController_GetTiming(C(*this)));
}
ILuPhysOutput ILuController::GetPhysOutput() const
{
    return ILuPhysOutput(lucor_ILuController_GetPhysOutput(C(*this)));
}
bool ILuController::IsLightheadAutoDetectable() const
{
    return lucor_ILuController_IsLightheadAutoDetectable(C(*this));
}
bool ILuController::LoadLightheadDefFromFile(const std::string& fileName) const
{
    // The file name goes as a C string, so a name holding a null character is cut short at it.
    return lucor_ILuController_LoadLightheadDefFromFile(C(*this), fileName.c_str());
}
int ILuController::GetSignatureCount() const
{
    return lucor_ILuController_GetSignatureCount(C(*this));
}
ILuSignatureInterface ILuController::GetSignature(int index) const
{
    // The signature comes back by value; IsNull on it reports whether the export returned no
    // object.
    return ILuSignatureInterface(lucor_ILuController_GetSignature(C(*this), index));
}
int ILuController::GetLightheadCount() const
{
    return lucor_ILuController_GetLightheadCount(C(*this));
}
ILuLighthead ILuController::GetLighthead(int index) const
{
    return ILuLighthead(lucor_ILuController_GetLighthead(C(*this), index));
}
void ILuController::CheckParams() const
{
    lucor_ILuController_CheckParams(C(*this));
}
bool ILuController::BeginTransaction(int type) const
{
    // BeginTransaction starts a transaction. TransactionPoll then follows it with
    // IsTransactionDone and GetTransaction, and can end it with AbortTransaction.
    // WaitForTransaction completes a transaction once it is done.
    return lucor_ILuController_BeginTransaction(C(*this), type);
}
int ILuController::GetTransaction() const
{
    // PollTransaction reads a result of 0 as no transaction left.
    return lucor_ILuController_GetTransaction(C(*this));
}
bool ILuController::IsTransactionDone() const
{
    return lucor_ILuController_IsTransactionDone(C(*this));
}
bool ILuController::WaitForTransaction() const
{
    return lucor_ILuController_WaitForTransaction(C(*this));
}
void ILuController::AbortTransaction() const
{
    lucor_ILuController_AbortTransaction(C(*this));
}
bool ILuController::SaveParamsToFile(const std::string& fileName) const
{
    return lucor_ILuController_SaveParamsToFile(C(*this), fileName.c_str());
}
bool ILuController::LoadParamsFromFile(const std::string& fileName) const
{
    return lucor_ILuController_LoadParamsFromFile(C(*this), fileName.c_str());
}
bool ILuController::SendSoftwareTrigger(int triggerIndex) const
{
    return lucor_ILuController_SendSoftwareTrigger(C(*this), triggerIndex);
}
std::string ILuController::GetDescriptionFileName() const
{
    return CopyLibraryText(lucor_ILuController_GetDescriptionFileName(C(*this)));
}
void ILuController::SetBuffersForRawSend(const char* command, int commandSize, char* replyBuffer, int replyBufferSize,
                                         const char* endMarker, int endMarkerSize) const
{
    // Only pointers and sizes are handed over and nothing is copied here, which is why the buffers
    // must outlive the transaction.
    lucor_ILuController_SetBuffersForRawSend(C(*this), command, commandSize, replyBuffer, replyBufferSize, endMarker,
                                             endMarkerSize);
}

// ---- ILucorAPI (RegisterCallback is with the callback dispatch) ----

bool ILucorAPI::FindControllers(int connectionTypes, const std::string& models) const
{
    // Returns only the search outcome; the controller handles are read separately with
    // GetAllControllers.
    return lucor_ILucorAPI_FindControllers(C(*this), connectionTypes, models.c_str());
}
std::vector<ILuController> ILucorAPI::GetAllControllers() const
{
    lucor_ILuController** list = nullptr;
    unsigned count = 0;
    // The library fills in a pointer to its own array and a count. The handles are copied into a
    // vector, so the array is not kept, and a null list gives an empty vector even when count is
    // nonzero.
    lucor_ILucorAPI_GetAllControllers(C(*this), &list, &count);
    std::vector<ILuController> controllers;
    controllers.reserve(count);
    for (unsigned i = 0; i < count && list; ++i)
        controllers.emplace_back(list[i]);
    return controllers;
}
void ILucorAPI::SetOperationTimeout(double seconds) const
{
    lucor_ILucorAPI_SetOperationTimeout(C(*this), seconds);
}
bool ILucorAPI::GroupBroadcast(const std::vector<std::pair<std::string, std::string>>* params,
                               std::vector<std::string>* replies) const
{
    // Unlike the other methods, this hands the library pointers to the program's C++ vectors as
    // they are, with no conversion to C arrays.
    return lucor_ILucorAPI_GroupBroadcast(C(*this), params, replies);
}
std::string ILucorAPI::GetAPIVersion() const
{
    return CopyLibraryText(lucor_ILucorAPI_GetAPIVersion(C(*this)));
}

} // namespace lucor
