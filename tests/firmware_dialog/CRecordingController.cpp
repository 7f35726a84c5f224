/*
 * Wraps a fake controller behind the ILuController interface so tests can watch the library's side
 * of a firmware update. CImpl passes most calls straight to the fake's handle. It answers the
 * identity from a shared RecordedUpdate and logs each connection and transaction call into it by
 * name. The recorder is reached through Update(), and Handle() gives out the CImpl rather than the
 * fake, so every call made through that handle passes the recorder first. A raw send has to run
 * Buffers, then Begin, then Wait: Begin copies what Buffers stored, and Wait fills the reply
 * pointer that Buffers kept.
 */
#include "CRecordingController.h"

#include "controllers/ILuController.h"

#include <algorithm>
#include <cstring>

namespace lucor::test {

namespace {

// The transaction type treated as a raw send. Only for this type is the command captured at Begin
// and the reply written at Wait.
constexpr int kRawSend = 32;

} // namespace

int RecordedUpdate::Count(const std::string& call) const
{
    // Counts exact matches only, so a raw send counts under "Begin 32" and never under "Begin".
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// Everything but the identity and the update's calls goes to the stand-in
// controller unchanged.
class CRecordingController::CImpl : public ILuController
{
public:
    // Neither pointer is owned. Both point into the CFakeController held by CRecordingController,
    // which is declared before m_impl and so outlives it.
    CImpl(ILuController* inner, FakeControllerState* state) : m_inner(inner), m_state(state) {}

    // Tests reach this through CRecordingController::Update() and reset or reconfigure it between
    // cases.
    RecordedUpdate update;

    bool Connect() override
    {
        update.calls.push_back("Connect");
        // The fake's outcome is set before forwarding, so the inner Connect decides by the
        // recorder's predicate. An unset function means success; otherwise its result is used. For
        // example, a predicate that polls whether the simulated port is listening makes Connect
        // fail until the application is back.
        m_state->connectSucceeds = !update.connectSucceeds || update.connectSucceeds();
        return m_inner->Connect();
    }
    void Disconnect() override
    {
        update.calls.push_back("Disconnect");
        m_inner->Disconnect();
    }
    // The identity comes from the recorder rather than the fake, so a test can change vendor,
    // serial or hardware version per case without touching the fake.
    std::string GetControllerVendor() override { return update.vendor; }
    const std::string& GetSerialNumber() override { return update.serialNumber; }
    const std::string& GetHardwareVersion() override { return update.hardwareVersion; }

    void SetBuffersForRawSend(const char* send, int sendLength, char* reply, int replySize, const char* endMarker,
                              int endMarkerLength) override
    {
        update.calls.push_back("Buffers");
        // The command bytes are copied now, with a negative length clamped to zero so the result
        // is an empty string. Begin later records this copy, not the caller's buffer.
        m_send.assign(send, static_cast<size_t>(std::max(sendLength, 0)));
        // Only the pointer is kept. The caller's reply buffer must stay alive until
        // WaitForTransaction writes into it.
        m_reply = reply;
        m_replySize = replySize;
        m_endMarker.assign(endMarker, static_cast<size_t>(std::max(endMarkerLength, 0)));
    }
    bool BeginTransaction(int type) override
    {
        update.calls.push_back("Begin " + std::to_string(type));
        const bool begun = m_inner->BeginTransaction(type);
        // Only raw sends the inner fake accepted are captured, so a refused Begin is still logged
        // as a call but adds nothing to rawSends.
        if (begun && type == kRawSend) {
            update.rawSends.push_back(m_send);
            update.rawSendEndMarker = m_endMarker;
            update.rawSendReplySize = m_replySize;
        }
        return begun;
    }
    bool WaitForTransaction() override
    {
        update.calls.push_back("Wait");
        // The type is taken from the inner fake's current transaction, not remembered from the
        // last Begin.
        const int type = m_inner->GetTransaction();
        const bool finished = m_inner->WaitForTransaction();
        // When a raw send finishes, the canned reply is copied into the caller's buffer, cut to
        // the registered size. A reply shorter than the buffer leaves the rest of the buffer as it
        // was, and no terminating zero is added.
        if (finished && type == kRawSend && m_reply)
            std::memcpy(m_reply, update.rawSendReply.data(),
                        std::min(update.rawSendReply.size(), static_cast<size_t>(std::max(m_replySize, 0))));
        return finished;
    }
    void AbortTransaction() override
    {
        update.calls.push_back("Abort");
        m_inner->AbortTransaction();
    }

    // From here on every call goes to the fake unchanged.
    bool IsDummy() override { return m_inner->IsDummy(); }
    bool IsConnectable() override { return m_inner->IsConnectable(); }
    bool IsConnected() override { return m_inner->IsConnected(); }
    int GetConnectionType() override { return m_inner->GetConnectionType(); }
    std::string GetConnectionParam(int index) override { return m_inner->GetConnectionParam(index); }
    bool ChangeConnectionParams(const std::vector<std::string>& params) override
    {
        return m_inner->ChangeConnectionParams(params);
    }
    const std::string& GetUniqueAddress() override { return m_inner->GetUniqueAddress(); }
    const std::string& GetControllerModel() override { return m_inner->GetControllerModel(); }
    const std::string& GetFirmwareVersion() override { return m_inner->GetFirmwareVersion(); }
    const std::string& GetUserDefinedName() override { return m_inner->GetUserDefinedName(); }
    const std::string& GetUserDefinedGroup() override { return m_inner->GetUserDefinedGroup(); }
    const std::string& GetFaultText() override { return m_inner->GetFaultText(); }
    int GetFaultCode() override { return m_inner->GetFaultCode(); }
    double GetTemperature() override { return m_inner->GetTemperature(); }
    double GetInputVoltage() override { return m_inner->GetInputVoltage(); }
    double GetMaxInputPower() override { return m_inner->GetMaxInputPower(); }
    int GetStatusInfoCount() override { return m_inner->GetStatusInfoCount(); }
    const std::string& GetStatusInfoName(int index) override { return m_inner->GetStatusInfoName(index); }
    const std::string& GetStatusInfoValue(int index) override { return m_inner->GetStatusInfoValue(index); }
    void ResetParamsToDefault() override { m_inner->ResetParamsToDefault(); }
    int GetRunningMode() override { return m_inner->GetRunningMode(); }
    void SetRunningMode(int mode) override { m_inner->SetRunningMode(mode); }
    int GetAvailableRunningModes() override { return m_inner->GetAvailableRunningModes(); }
    // The const overloads go through Inner() so that the inner object's const version is the one
    // called.
    const ILuTiming* GetTiming() const override { return Inner()->GetTiming(); }
    ILuTiming* GetTiming() override { return m_inner->GetTiming(); }
    const ILuPhysOutput* GetPhysOutput() const override { return Inner()->GetPhysOutput(); }
    ILuPhysOutput* GetPhysOutput() override { return m_inner->GetPhysOutput(); }
    bool IsLightheadAutoDetectable() override { return m_inner->IsLightheadAutoDetectable(); }
    bool LoadLightheadDefFromFile(const std::string& path) override { return m_inner->LoadLightheadDefFromFile(path); }
    int GetSignatureCount() override { return m_inner->GetSignatureCount(); }
    ILuSignatureBase* GetSignature(int index) override { return m_inner->GetSignature(index); }
    int GetLightheadCount() override { return m_inner->GetLightheadCount(); }
    const ILuLighthead* GetLighthead(int index) const override { return Inner()->GetLighthead(index); }
    ILuLighthead* GetLighthead(int index) override { return m_inner->GetLighthead(index); }
    void CheckParams() override { m_inner->CheckParams(); }
    int GetAvailableTransactionTypes() override { return m_inner->GetAvailableTransactionTypes(); }
    int GetTransaction() override { return m_inner->GetTransaction(); }
    bool IsTransactionDone() override { return m_inner->IsTransactionDone(); }
    bool SaveParamsToFile(const std::string& path) override { return m_inner->SaveParamsToFile(path); }
    bool LoadParamsFromFile(const std::string& path) override { return m_inner->LoadParamsFromFile(path); }
    bool SendSoftwareTrigger(int triggerIndex) override { return m_inner->SendSoftwareTrigger(triggerIndex); }
    std::string GetDescriptionFileName() override { return m_inner->GetDescriptionFileName(); }

private:
    // m_inner stays a non-const pointer even inside a const member. Returning it as const selects
    // the inner object's const overloads.
    const ILuController* Inner() const { return m_inner; }

    ILuController* m_inner;
    FakeControllerState* m_state;
    std::string m_send;
    char* m_reply = nullptr;
    int m_replySize = 0;
    std::string m_endMarker;
};

// m_fake is declared first, so it is fully built and its handle and state exist when CImpl is
// created here.
CRecordingController::CRecordingController()
    : m_impl(std::make_unique<CImpl>(static_cast<ILuController*>(m_fake.Handle()), &m_fake.State()))
{
}

// Defined here, where CImpl is complete, because the unique_ptr needs the full type to destroy it.
CRecordingController::~CRecordingController() = default;

FakeControllerState& CRecordingController::State()
{
    return m_fake.State();
}

RecordedUpdate& CRecordingController::Update()
{
    return m_impl->update;
}

// Returns the recorder, not the fake, as an opaque pointer. The dialog fixture builds its
// ILuController from this, so the window and the dialog talk to the recorder.
void* CRecordingController::Handle() const
{
    return static_cast<ILuController*>(m_impl.get());
}

} // namespace lucor::test
