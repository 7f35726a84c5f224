/*
 * Declares the host's whole view of one controller as pure virtual methods: connection handling,
 * identity strings, status values and status info pairs, parameters reached directly or through
 * the timing and output sub-objects, lighthead descriptions, transactions begun by type and then
 * polled, waited for or aborted, saving and loading parameter files, software triggers and raw
 * sends.
 */
#pragma once

#include "api/IVirtual.h"

#include <string>
#include <vector>

namespace lucor {

// These are only forward declared because this header just returns pointers to them, so a caller
// that uses their members includes their own headers.
class ILuTiming;
class ILuPhysOutput;
class ILuLighthead;
class ILuSignatureBase;

// Host view of one controller. Blocking operations go through the worker.
class ILuController : public IVirtual
{
public:
    virtual bool IsDummy() = 0;
    virtual bool IsConnectable() = 0;
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() = 0;
    virtual int GetConnectionType() = 0;
    // Connection parameters are read one at a time by index but replaced as a whole list.
    virtual std::string GetConnectionParam(int index) = 0;
    virtual bool ChangeConnectionParams(const std::vector<std::string>& params) = 0;
    virtual const std::string& GetUniqueAddress() = 0;
    virtual const std::string& GetControllerModel() = 0;
    virtual std::string GetControllerVendor() = 0;
    virtual const std::string& GetSerialNumber() = 0;
    virtual const std::string& GetFirmwareVersion() = 0;
    virtual const std::string& GetHardwareVersion() = 0;
    virtual const std::string& GetUserDefinedName() = 0;
    virtual const std::string& GetUserDefinedGroup() = 0;
    virtual const std::string& GetFaultText() = 0;
    virtual int GetFaultCode() = 0;
    virtual double GetTemperature() = 0;
    virtual double GetInputVoltage() = 0;
    virtual double GetMaxInputPower() = 0;
    virtual int GetStatusInfoCount() = 0;
    virtual const std::string& GetStatusInfoName(int index) = 0;
    virtual const std::string& GetStatusInfoValue(int index) = 0;
    // The parameter file reader calls this before replaying a file's settings, so whatever the
    // file leaves out ends at the default.
    virtual void ResetParamsToDefault() = 0;
    virtual int GetRunningMode() = 0;
    virtual void SetRunningMode(int mode) = 0;
    virtual int GetAvailableRunningModes() = 0;
    // Each sub-object accessor comes in a const and a non-const form, so a const controller still
    // yields read-only timing, output and lighthead views.
    virtual const ILuTiming* GetTiming() const = 0;
    virtual ILuTiming* GetTiming() = 0;
    virtual const ILuPhysOutput* GetPhysOutput() const = 0;
    virtual ILuPhysOutput* GetPhysOutput() = 0;
    virtual bool IsLightheadAutoDetectable() = 0;
    virtual bool LoadLightheadDefFromFile(const std::string& path) = 0;
    virtual int GetSignatureCount() = 0;
    virtual ILuSignatureBase* GetSignature(int index) = 0;
    virtual int GetLightheadCount() = 0;
    virtual const ILuLighthead* GetLighthead(int index) const = 0;
    virtual ILuLighthead* GetLighthead(int index) = 0;
    virtual void CheckParams() = 0;
    virtual int GetAvailableTransactionTypes() = 0;
    virtual bool BeginTransaction(int type) = 0;
    virtual int GetTransaction() = 0;
    virtual bool IsTransactionDone() = 0;
    virtual bool WaitForTransaction() = 0;
    virtual void AbortTransaction() = 0;
    virtual bool SaveParamsToFile(const std::string& path) = 0;
    virtual bool LoadParamsFromFile(const std::string& path) = 0;
    virtual bool SendSoftwareTrigger(int triggerIndex) = 0;
    virtual std::string GetDescriptionFileName() = 0;
    virtual void SetBuffersForRawSend(const char* send, int sendLength, char* reply, int replySize,
                                      const char* endMarker, int endMarkerLength) = 0;
};

} // namespace lucor
