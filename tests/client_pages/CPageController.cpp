/*
 * Builds a test controller that the main window can list: an inner CImpl answers identity, status
 * values and at most one lighthead from a PageState it owns, and passes every other ILuController
 * call to the wrapped CFakeController. Connect and Disconnect are counted in the PageState before
 * being passed on. Handle() returns the CImpl, not the wrapped controller, so the program reads
 * the page values. Base() and Page() let a test adjust both states before listing. The lighthead
 * reads its texts through a pointer to the same PageState, so later changes show on the next
 * query.
 */
#include "CPageController.h"

#include "controllers/ILuController.h"
#include "model/ILuLighthead.h"

namespace lucor::test {

namespace {

// Lighthead that takes vendor, model, serial and id texts from the PageState; it reports no
// temperature and no circuits.
class CPageLighthead : public ILuLighthead
{
public:
    // The state is not owned; it must outlive this object, which holds because both live inside
    // the same CImpl.
    explicit CPageLighthead(const PageState* state) : m_state(state) {}
    const std::string& GetVendor() override { return m_state->lightVendor; }
    const std::string& GetModel() override { return m_state->lightModel; }
    const std::string& GetSerialNumber() override { return m_state->lightSerial; }
    int GetSignatureIndex() override { return 0; }
    const std::string& GetSignatureIdString() override { return m_state->lightId; }
    bool IsTemperatureSupported() override { return false; }
    double GetTemperature() override { return 0; }
    int GetCircuitCount() override { return 0; }
    // With a circuit count of 0, every index gives nullptr, in both the const and non-const
    // overloads.
    const ILuLightheadCircuit* GetCircuit(int) const override { return nullptr; }
    ILuLightheadCircuit* GetCircuit(int) override { return nullptr; }

private:
    const PageState* m_state;
};

} // namespace

// Answers the page's getters itself and hands everything else on.
class CPageController::CImpl : public ILuController
{
public:
    explicit CImpl(ILuController* base) : m_base(base) {}

    PageState state;

    const std::string& GetUniqueAddress() override { return state.uniqueAddress; }
    // Returns a copy, unlike the other identity getters, which return references into the state.
    std::string GetControllerVendor() override { return state.vendor; }
    const std::string& GetSerialNumber() override { return state.serialNumber; }
    const std::string& GetFirmwareVersion() override { return state.firmwareVersion; }
    const std::string& GetHardwareVersion() override { return state.hardwareVersion; }
    int GetFaultCode() override { return state.faultCode; }
    double GetTemperature() override { return state.temperature; }
    double GetInputVoltage() override { return state.inputVoltage; }
    double GetMaxInputPower() override { return state.maxInputPower; }
    bool IsLightheadAutoDetectable() override { return state.autoDetectable; }
    // The count is 1 or 0, so a lighthead appears or goes as soon as hasLighthead changes.
    int GetLightheadCount() override { return state.hasLighthead ? 1 : 0; }
    const ILuLighthead* GetLighthead(int index) const override
    {
        // Only index 0 is valid, and only while hasLighthead is set; index 1, or index 0 without a
        // lighthead, gives nullptr.
        return index == 0 && state.hasLighthead ? &m_lighthead : nullptr;
    }
    ILuLighthead* GetLighthead(int index) override { return index == 0 && state.hasLighthead ? &m_lighthead : nullptr; }
    bool Connect() override
    {
        // Counted before the call is passed on, so a failed connect is still counted.
        ++state.connects;
        return m_base->Connect();
    }
    void Disconnect() override
    {
        ++state.disconnects;
        m_base->Disconnect();
    }

    // From here on, each call goes unchanged to the wrapped controller.
    bool IsDummy() override { return m_base->IsDummy(); }
    bool IsConnectable() override { return m_base->IsConnectable(); }
    bool IsConnected() override { return m_base->IsConnected(); }
    int GetConnectionType() override { return m_base->GetConnectionType(); }
    std::string GetConnectionParam(int index) override { return m_base->GetConnectionParam(index); }
    bool ChangeConnectionParams(const std::vector<std::string>& params) override
    {
        return m_base->ChangeConnectionParams(params);
    }
    const std::string& GetControllerModel() override { return m_base->GetControllerModel(); }
    const std::string& GetUserDefinedName() override { return m_base->GetUserDefinedName(); }
    const std::string& GetUserDefinedGroup() override { return m_base->GetUserDefinedGroup(); }
    const std::string& GetFaultText() override { return m_base->GetFaultText(); }
    int GetStatusInfoCount() override { return m_base->GetStatusInfoCount(); }
    const std::string& GetStatusInfoName(int index) override { return m_base->GetStatusInfoName(index); }
    const std::string& GetStatusInfoValue(int index) override { return m_base->GetStatusInfoValue(index); }
    void ResetParamsToDefault() override { m_base->ResetParamsToDefault(); }
    int GetRunningMode() override { return m_base->GetRunningMode(); }
    void SetRunningMode(int mode) override { m_base->SetRunningMode(mode); }
    int GetAvailableRunningModes() override { return m_base->GetAvailableRunningModes(); }
    // The cast to a const pointer selects the const overload of the wrapped controller; called on
    // the non-const m_base, it would resolve to the non-const one.
    const ILuTiming* GetTiming() const override { return static_cast<const ILuController*>(m_base)->GetTiming(); }
    ILuTiming* GetTiming() override { return m_base->GetTiming(); }
    const ILuPhysOutput* GetPhysOutput() const override
    {
        return static_cast<const ILuController*>(m_base)->GetPhysOutput();
    }
    ILuPhysOutput* GetPhysOutput() override { return m_base->GetPhysOutput(); }
    bool LoadLightheadDefFromFile(const std::string& path) override { return m_base->LoadLightheadDefFromFile(path); }
    int GetSignatureCount() override { return m_base->GetSignatureCount(); }
    ILuSignatureBase* GetSignature(int index) override { return m_base->GetSignature(index); }
    void CheckParams() override { m_base->CheckParams(); }
    int GetAvailableTransactionTypes() override { return m_base->GetAvailableTransactionTypes(); }
    bool BeginTransaction(int type) override { return m_base->BeginTransaction(type); }
    int GetTransaction() override { return m_base->GetTransaction(); }
    bool IsTransactionDone() override { return m_base->IsTransactionDone(); }
    bool WaitForTransaction() override { return m_base->WaitForTransaction(); }
    void AbortTransaction() override { m_base->AbortTransaction(); }
    bool SaveParamsToFile(const std::string& path) override { return m_base->SaveParamsToFile(path); }
    bool LoadParamsFromFile(const std::string& path) override { return m_base->LoadParamsFromFile(path); }
    bool SendSoftwareTrigger(int triggerIndex) override { return m_base->SendSoftwareTrigger(triggerIndex); }
    std::string GetDescriptionFileName() override { return m_base->GetDescriptionFileName(); }
    void SetBuffersForRawSend(const char* send, int sendLength, char* reply, int replySize, const char* endMarker,
                              int endMarkerLength) override
    {
        m_base->SetBuffersForRawSend(send, sendLength, reply, replySize, endMarker, endMarkerLength);
    }

private:
    ILuController* m_base;
    // Declared after state, so state already exists when its address is taken here.
    mutable CPageLighthead m_lighthead{&state};
};

// m_base is declared before m_impl, so it is already constructed when its handle is taken here.
CPageController::CPageController() : m_impl(std::make_unique<CImpl>(static_cast<ILuController*>(m_base.Handle())))
{
}

// Defined here, where CImpl is complete, because unique_ptr needs the full type to delete it.
CPageController::~CPageController() = default;

FakeControllerState& CPageController::Base()
{
    return m_base.State();
}

PageState& CPageController::Page()
{
    return m_impl->state;
}

void* CPageController::Handle() const
{
    // The CImpl's ILuController part, so code that casts this back to ILuController reads the page
    // values.
    return static_cast<ILuController*>(m_impl.get());
}

} // namespace lucor::test
