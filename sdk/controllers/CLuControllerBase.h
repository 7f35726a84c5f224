#pragma once

#include "api/LucorDefs.h"
#include "controllers/ControllerRecords.h"
#include "controllers/ILuController.h"
#include "controllers/ILuPhysOutput.h"
#include "controllers/ILuTiming.h"
#include "model/CEepromSignature.h"
#include "model/ILuLighthead.h"

#include <QByteArray>
#include <QMetaType>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QElapsedTimer;

namespace lucor {

class CDIDLightheadFormat;
class CLucorAPI;
class IConnection;

// The most channels, voltage outputs or trigger inputs a device may report;
// a device reporting more is kept out of the model.
constexpr int MAX_DEVICE_COUNT = 64;
// The group of a controller whose device names none.
constexpr const char* DEFAULT_USER_DEFINED_GROUP = "666";

// The library's picture of one controller behind its three host interfaces.
// Getters and setters hold values only; everything that talks to the device
// goes through the owning API object, which runs it on its worker thread.
class CLuControllerBase : public ILuController, public ILuTiming, public ILuPhysOutput
{
public:
    // Takes ownership of the connection (may be null).
    CLuControllerBase(CLucorAPI* owner, IConnection* connection);
    ~CLuControllerBase() override;
    CLuControllerBase(const CLuControllerBase&) = delete;
    CLuControllerBase& operator=(const CLuControllerBase&) = delete;

    // ILuController
    bool IsDummy() override;
    bool IsConnectable() override;
    bool Connect() override;
    void Disconnect() override;
    bool IsConnected() override;
    int GetConnectionType() override;
    std::string GetConnectionParam(int index) override;
    bool ChangeConnectionParams(const std::vector<std::string>& params) override;
    const std::string& GetUniqueAddress() override { return m_uniqueAddress; }
    const std::string& GetControllerModel() override { return m_model; }
    std::string GetControllerVendor() override = 0;
    const std::string& GetSerialNumber() override { return m_serialNumber; }
    const std::string& GetFirmwareVersion() override { return m_firmwareVersion; }
    const std::string& GetHardwareVersion() override { return m_hardwareVersion; }
    const std::string& GetUserDefinedName() override { return m_userDefinedName; }
    const std::string& GetUserDefinedGroup() override { return m_userDefinedGroup; }
    const std::string& GetFaultText() override { return m_faultText; }
    int GetFaultCode() override { return m_faultCode; }
    double GetTemperature() override { return m_temperature; }
    double GetInputVoltage() override { return m_inputVoltage; }
    double GetMaxInputPower() override { return m_maxInputPower; }
    int GetStatusInfoCount() override;
    const std::string& GetStatusInfoName(int index) override;
    const std::string& GetStatusInfoValue(int index) override;
    void ResetParamsToDefault() override;
    int GetRunningMode() override { return m_runningMode; }
    void SetRunningMode(int mode) override { m_runningMode = mode; }
    int GetAvailableRunningModes() override = 0;
    const ILuTiming* GetTiming() const override { return this; }
    ILuTiming* GetTiming() override { return this; }
    const ILuPhysOutput* GetPhysOutput() const override { return this; }
    ILuPhysOutput* GetPhysOutput() override { return this; }
    bool IsLightheadAutoDetectable() override { return m_lightheadAutoDetect; }
    bool LoadLightheadDefFromFile(const std::string& path) override;
    int GetSignatureCount() override;
    ILuSignatureBase* GetSignature(int index) override;
    int GetLightheadCount() override;
    const ILuLighthead* GetLighthead(int index) const override;
    ILuLighthead* GetLighthead(int index) override;
    void CheckParams() override;
    int GetAvailableTransactionTypes() override;
    bool BeginTransaction(int type) override;
    int GetTransaction() override { return m_transaction; }
    bool IsTransactionDone() override;
    bool WaitForTransaction() override;
    void AbortTransaction() override;
    bool SaveParamsToFile(const std::string& path) override;
    bool LoadParamsFromFile(const std::string& path) override;
    bool SendSoftwareTrigger(int triggerIndex) override;
    std::string GetDescriptionFileName() override = 0;
    void SetBuffersForRawSend(const char* send, int sendLength, char* reply, int replySize, const char* endMarker,
                              int endMarkerLength) override;

    // ILuTiming
    int GetTriggerEdge() override { return m_triggerEdge; }
    void SetTriggerEdge(int edge) override;
    int GetTriggerInputCount() override;
    int GetTriggerMode(int i) override;
    void SetTriggerMode(int i, int mode) override;
    bool IsTriggerActiveAvailable() override { return m_triggerActiveAvailable; }
    int GetTriggerActive(int i) override;
    void SetTriggerActive(int i, int active) override;
    const IRangeValue* GetTriggerDelayTime(int i) const override;
    IRangeValue* GetTriggerDelayTime(int i) override;
    const IRangeValue* GetTriggerOnTime(int i) const override;
    IRangeValue* GetTriggerOnTime(int i) override;
    const IRangeValue* GetTriggerOffTime(int i) const override;
    IRangeValue* GetTriggerOffTime(int i) override;
    int GetTriggerEventCount(int i) override;

    // ILuPhysOutput
    int GetVoltageOutputsCount() override;
    const IRangeValue* GetVoltageOutputParams(int i) const override;
    IRangeValue* GetVoltageOutputParams(int i) override;
    void SetVoltageOutputAutosense(int i, bool on) override;
    bool GetVoltageOutputAutosense(int i) override;
    double GetVoltageOutputOptimal(int i) override;
    double GetVoltageOutputMeasure(int i) override;
    int GetCurrentOutputsCount() override;
    const IRangeValue* GetCurrentOutputParams(int i) const override;
    IRangeValue* GetCurrentOutputParams(int i) override;
    double GetLoadCurrentMeasure(int i) override;
    double GetLoadVoltageMeasure(int i) override;
    int GetTriggerIndex(int i) override;
    void SetTriggerIndex(int i, int trigger) override;
    bool GetCircuitIndex(int channel, int* lighthead, int* circuit) override;

    // Library side. A (clock, budget) pair is the caller's running clock and
    // its budget in seconds, of which only the remaining time may be used.
    virtual void ResetRanges();
    virtual void ResetValues();
    virtual void SetVersions(const std::string& firmware, const std::string& hardware);
    virtual void SetState(int state) { m_state = state; }
    virtual int GetState() { return m_state; }
    virtual bool ApplyConnectionParams(const QElapsedTimer* clock, double budget);
    virtual bool IsReachable();
    virtual bool OpenConnection(const QElapsedTimer* clock, double budget);
    virtual void CloseConnection(const QElapsedTimer* clock, double budget);
    virtual bool IsConnectionOpen(const QElapsedTimer* clock, double budget);
    virtual bool StartTransaction(int type, const QElapsedTimer* clock, double budget);
    virtual bool TransactionStep(const QElapsedTimer* clock, double budget);
    virtual bool PollStatus(const QElapsedTimer* clock, double budget);
    virtual bool FinishTransaction(const QElapsedTimer* clock, double budget);
    virtual void ResetTransaction();
    virtual bool SendTriggerCommand(int triggerIndex, const QElapsedTimer* clock, double budget) = 0;
    virtual void SetUserDefinedName(const std::string& name) { m_userDefinedName = name; }
    virtual void SetUserDefinedGroup(const std::string& group) { m_userDefinedGroup = group; }

    void SetControllerModel(const std::string& model) { m_model = model; }
    void SetUniqueAddress(const std::string& address) { m_uniqueAddress = address; }
    void SetSerialNumber(const std::string& serialNumber) { m_serialNumber = serialNumber; }
    // False, and nothing stored, when a limit is not finite.
    bool SetControllerLimits(double maxContinuousCurrent, double maxPulseCurrent, double minOutputVoltage,
                             double maxOutputVoltage);
    void SetConnectedFlag(bool connected) { m_connected = connected; }
    bool GetConnectedFlag() const { return m_connected; }
    int GetStepCount() const { return m_stepCount; }
    // Whether a host was ever given this controller's handle: then it must
    // stay valid until the API ends, also once a search has dropped it.
    void MarkHandedOut() { m_handedOut = true; }
    bool WasHandedOut() const { return m_handedOut; }
    void SetConnection(int type, const std::vector<std::string>& params);
    void AddStatusInfo(const std::string& name, const std::string& value);
    // False, and nothing resized, when a count lies outside 0 to MAX_DEVICE_COUNT.
    bool SetChannelCounts(int currentOutputs, int voltageOutputs, int triggerInputs);
    void ClearSignatures();
    void ClearLightheads();
    // For a device a search finds again: back to what a controller just made
    // over this connection holds before its identification, while every
    // handle taken from it (lighthead, circuits and signature too) stays
    // valid. Its lighthead stays until a read finds another or none.
    void Rediscover(std::unique_ptr<IConnection> connection);

    IConnection* GetConnection() const { return m_connection.get(); }
    std::unique_ptr<IConnection> ReleaseConnection();
    CLucorAPI* GetOwner() const { return m_owner; }
    const std::vector<std::string>& GetRequestedConnectionParams() const { return m_requestedConnectionParams; }
    double GetCurrentUnit() const { return m_currentUnit; }
    double GetTimeUnit() const { return m_timeUnit; }

    // The raw-send buffers as bytes: a null pointer or a negative length gives none.
    QByteArray RawSendBytes() const;
    QByteArray RawEndMarkerBytes() const;
    // Copies the head of the reply into the caller's reply buffer, as much as fits.
    void CopyToRawReplyBuffer(const QByteArray& reply) const;

protected:
    // The lighthead pass of the parameter check.
    void CheckLightheadLimits();
    // Rebuilds lighthead 0 (made a digital lighthead first) from a description
    // of signature 0; the lighthead list is emptied when that fails.
    bool InitFirstLighthead(const CDIDLightheadFormat& format);
    bool IsTriggerIndexValid(int i) const;
    bool IsCurrentIndexValid(int i) const;
    bool IsVoltageIndexValid(int i) const;

    CLucorAPI* m_owner;
    // A host may poll these while the worker steps the transaction.
    std::atomic<int> m_state{0};
    std::atomic<int> m_transaction{0};
    std::unique_ptr<IConnection> m_connection;
    bool m_connected = false;
    int m_connectionType = 0;
    std::vector<std::string> m_connectionParams;
    bool m_connectable = false;
    std::vector<std::string> m_requestedConnectionParams;
    int m_runningMode = 1;
    int m_triggerEdge = 0;
    bool m_lightheadAutoDetect = false;
    bool m_triggerActiveAvailable = false;
    std::vector<std::unique_ptr<CEepromSignature>> m_signatures;
    std::vector<std::unique_ptr<ILuLighthead>> m_lightheads;
    std::vector<TriggerInputRecord> m_triggerInputs;
    std::vector<CurrentOutputRecord> m_currentOutputs;
    std::vector<VoltageOutputRecord> m_voltageOutputs;
    std::string m_model;
    std::string m_uniqueAddress;
    std::string m_serialNumber;
    std::string m_firmwareVersion;
    std::string m_hardwareVersion;
    std::string m_userDefinedName;
    std::string m_userDefinedGroup = DEFAULT_USER_DEFINED_GROUP;
    std::string m_faultText;
    std::vector<StatusInfoRecord> m_statusInfos;
    int m_faultCode = 0;
    double m_temperature = 0.0;
    double m_inputVoltage = 0.0;
    double m_maxInputPower = 0.0;
    double m_maxPulseCurrent = 0.0;
    double m_maxContinuousCurrent = 0.0;
    double m_minOutputVoltage = 0.0;
    double m_maxOutputVoltage = 0.0;
    double m_currentUnit = 0.001;
    double m_timeUnit = 1e-6;
    RawSendBuffers m_rawSendBuffers;
    QByteArray m_rawSendData;
    QByteArray m_rawReply;
    QByteArray m_rawEndMarker;
    int m_stepCount = 0;
    // Set on a host thread, read by the worker.
    std::atomic<bool> m_handedOut{false};
};

} // namespace lucor

Q_DECLARE_METATYPE(lucor::CLuControllerBase*)
