/*
 * Declares one value handle per library object. Each handle is a TInterfaceBase instantiation
 * tagged with its own empty class, so different kinds of handle are distinct types that cannot be
 * mixed or compared with one another. The signature handle is the exception: it implements
 * ILuSignatureBase over a raw pointer so that code written against that base can read a library
 * signature. ILuController is also declared as a Qt metatype.
 */
#pragma once

// The program's typed view of the library: one value type per library
// interface, each method calling the export of the same name. Texts and
// arrays are copied before a method returns.

#include "main/TInterfaceBase.h"
#include "model/ILuSignatureBase.h"

#include <QMetaType>

#include <string>
#include <utility>
#include <vector>

namespace lucor {

// Only a pointer to the handler appears here, so a forward declaration is enough.
class ICallbackEvent;

// These empty classes serve only as tags for TInterfaceBase; each one makes a distinct handle
// type.
class ILucorAPIInterface
{
};
class ILuControllerInterface
{
};
class ILuTimingInterface
{
};
class ILuPhysOutputInterface
{
};
class ILuLightheadInterface
{
};
class ILuLightheadCircuitInterface
{
};
class IRangeValueInterface
{
};

// The inherited constructors let a handle be default-made as null or built explicitly from a raw
// pointer, never converted implicitly.
class IRangeValue : public TInterfaceBase<IRangeValueInterface, void*>
{
public:
    using TInterfaceBase::TInterfaceBase;

    // All methods are const because they act on the library object, not on the handle, which only
    // stores the pointer.
    double GetMin() const;
    double GetMax() const;
    double GetValue() const;
    void SetValue(double value) const;
};

class ILuLightheadCircuit : public TInterfaceBase<ILuLightheadCircuitInterface, void*>
{
public:
    using TInterfaceBase::TInterfaceBase;

    std::string GetDescription() const;
};

class ILuLighthead : public TInterfaceBase<ILuLightheadInterface, void*>
{
public:
    using TInterfaceBase::TInterfaceBase;

    std::string GetVendor() const;
    std::string GetModel() const;
    std::string GetSerialNumber() const;
    std::string GetSignatureIdString() const;
    ILuLightheadCircuit GetCircuit(int index) const;
};

class ILuTiming : public TInterfaceBase<ILuTimingInterface, void*>
{
public:
    using TInterfaceBase::TInterfaceBase;

    int GetTriggerEdge() const;
    void SetTriggerEdge(int edge) const;
    int GetTriggerInputCount() const;
    int GetTriggerMode(int input) const;
    void SetTriggerMode(int input, int mode) const;
    bool IsTriggerActiveAvailable() const;
    int GetTriggerActive(int input) const;
    void SetTriggerActive(int input, int active) const;
    // Time parameters come back as range handles that carry their own bounds.
    IRangeValue GetTriggerDelayTime(int input) const;
    IRangeValue GetTriggerOnTime(int input) const;
    IRangeValue GetTriggerOffTime(int input) const;
    int GetTriggerEventCount(int input) const;
};

class ILuPhysOutput : public TInterfaceBase<ILuPhysOutputInterface, void*>
{
public:
    using TInterfaceBase::TInterfaceBase;

    int GetVoltageOutputsCount() const;
    IRangeValue GetVoltageOutputParams(int output) const;
    void SetVoltageOutputAutosense(int output, bool on) const;
    bool GetVoltageOutputAutosense(int output) const;
    double GetVoltageOutputOptimal(int output) const;
    double GetVoltageOutputMeasure(int output) const;
    int GetCurrentOutputsCount() const;
    IRangeValue GetCurrentOutputParams(int channel) const;
    double GetLoadCurrentMeasure(int channel) const;
    double GetLoadVoltageMeasure(int channel) const;
    int GetTriggerIndex(int channel) const;
    void SetTriggerIndex(int channel, int triggerIndex) const;
    // Both indexes are written only through the pointers, and the bool reports whether the export
    // succeeded.
    bool GetCircuitIndex(int channel, int* lightheadIndex, int* circuitIndex) const;
};

// A signature that lives in the library, seen through the program's own
// signature interface so that local signature classes can copy it.
class ILuSignatureInterface : public ILuSignatureBase
{
public:
    // A default-made signature holds null, and IsNull tests for that just as TInterfaceBase does.
    explicit ILuSignatureInterface(void* handle = nullptr) : m_handle(handle) {}
    virtual ~ILuSignatureInterface() = default;

    bool IsNull() const { return m_handle == nullptr; }

    // These overrides are non-const to match ILuSignatureBase's declarations.
    int GetFamily() override;
    std::vector<unsigned char> GetId() override;
    int GetPagesCount() override;
    std::vector<unsigned char> GetPage(int index) override;
    bool ArePagesFull() override;

private:
    // A pointer into the library that this class never frees; copies of the object share it.
    void* m_handle;
};

class ILuController : public TInterfaceBase<ILuControllerInterface, void*>
{
public:
    using TInterfaceBase::TInterfaceBase;

    bool IsConnectable() const;
    bool Connect() const;
    void Disconnect() const;
    bool IsConnected() const;
    int GetConnectionType() const;
    std::string GetConnectionParam(int index) const;
    bool ChangeConnectionParams(const std::vector<std::string>& params) const;
    std::string GetUniqueAddress() const;
    std::string GetControllerModel() const;
    std::string GetControllerVendor() const;
    std::string GetSerialNumber() const;
    std::string GetFirmwareVersion() const;
    std::string GetHardwareVersion() const;
    std::string GetUserDefinedName() const;
    std::string GetUserDefinedGroup() const;
    int GetFaultCode() const;
    double GetTemperature() const;
    double GetInputVoltage() const;
    double GetMaxInputPower() const;
    int GetStatusInfoCount() const;
    std::string GetStatusInfoName(int index) const;
    std::string GetStatusInfoValue(int index) const;
    int GetRunningMode() const;
    void SetRunningMode(int mode) const;
    int GetAvailableRunningModes() const;
    ILuTiming GetTiming() const;
    ILuPhysOutput GetPhysOutput() const;
    bool IsLightheadAutoDetectable() const;
    bool LoadLightheadDefFromFile(const std::string& fileName) const;
    int GetSignatureCount() const;
    // Returns a signature handle by value, which callers may keep and pass on as an
    // ILuSignatureBase.
    ILuSignatureInterface GetSignature(int index) const;
    int GetLightheadCount() const;
    ILuLighthead GetLighthead(int index) const;
    void CheckParams() const;
    bool BeginTransaction(int type) const;
    int GetTransaction() const;
    bool IsTransactionDone() const;
    bool WaitForTransaction() const;
    void AbortTransaction() const;
    bool SaveParamsToFile(const std::string& fileName) const;
    bool LoadParamsFromFile(const std::string& fileName) const;
    bool SendSoftwareTrigger(int triggerIndex) const;
    std::string GetDescriptionFileName() const;
    // The three buffers must stay alive until the raw-send transaction ends.
    void SetBuffersForRawSend(const char* command, int commandSize, char* replyBuffer, int replyBufferSize,
                              const char* endMarker, int endMarkerSize) const;
};

class ILucorAPI : public TInterfaceBase<ILucorAPIInterface, void*>
{
public:
    using TInterfaceBase::TInterfaceBase;

    bool FindControllers(int connectionTypes, const std::string& models) const;
    std::vector<ILuController> GetAllControllers() const;
    void SetOperationTimeout(double seconds) const;
    // The library receives pointers to vectors the program owns, as they are.
    bool GroupBroadcast(const std::vector<std::pair<std::string, std::string>>* params,
                        std::vector<std::string>* replies) const;
    // False when a handler is registered for this API already or the
    // library refuses; there is no way back.
    bool RegisterCallback(ICallbackEvent* handler) const;
    std::string GetAPIVersion() const;
};

// ExitLucorAPI also drops the callback handler kept for the API pointer.
void InitLucorAPI();
void ExitLucorAPI();
ILucorAPI GetLucorAPI();

} // namespace lucor

// Lets ILuController be held in a QVariant and used wherever Qt needs a declared metatype.
Q_DECLARE_METATYPE(lucor::ILuController)
