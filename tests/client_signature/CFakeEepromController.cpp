/*
 * Implements an ILuController that forwards connection, status, timing, output, lighthead and
 * parameter calls to a wrapped CFakeController, but serves the signature, the transactions and the
 * raw-send buffers from a FakeEepromState that tests read and script through Eeprom(). A raw send
 * of a "UL#" page command records the command, the reply buffer size and the end marker. It then
 * plays the answer scripted for that page, or stores the page in the lighthead image and
 * acknowledges it. A lighthead read copies the lighthead image into signature 0 when it is waited
 * for. Only one transaction runs at a time, and each wait or abort ends it and drops the buffers.
 */
#include "CFakeEepromController.h"

#include "controllers/ILuController.h"

#include <QList>

#include <algorithm>
#include <cstring>

namespace lucor::test {

namespace {

// Transaction type codes; SignatureEditorTest uses the same values when it compares
// Eeprom().begun.
constexpr int kReadLighthead = 8;
constexpr int kRawSend = 32;

// "UL#" page "#" hexadecimal bytes, CR: the page and its bytes, or page -1.
std::pair<int, QByteArray> ParsePageCommand(const QByteArray& command)
{
    // Example: "UL#3#0A0B\r" trims to "UL#3#0A0B" and splits into "UL", "3" and "0A0B", giving
    // page 3 with the bytes 0x0A and 0x0B. Any other field count, another prefix or a page that is
    // not a decimal integer leaves ok false, giving page -1 and no bytes.
    const QList<QByteArray> fields = command.trimmed().split('#');
    bool ok = false;
    const int page = fields.size() == 3 && fields[0] == "UL" ? fields[1].toInt(&ok) : -1;
    return ok ? std::make_pair(page, QByteArray::fromHex(fields[2])) : std::make_pair(-1, QByteArray());
}

} // namespace

// Everything but the signature, the transactions and the raw-send buffers
// goes to the plain stand-in.
class CFakeEepromController::CImpl : public ILuController
{
public:
    // Receives every call that the signature, transaction and buffer members below do not handle
    // themselves.
    CFakeController base;
    // Shared with the test through CFakeEepromController::Eeprom(); scripted answers go in, and
    // records of the program's calls come out.
    FakeEepromState eeprom;

    // Each forwarded call goes through the wrapped controller's handle, viewed as an
    // ILuController.
    ILuController& Base() const { return *static_cast<ILuController*>(base.Handle()); }

    bool IsDummy() override { return Base().IsDummy(); }
    bool IsConnectable() override { return Base().IsConnectable(); }
    bool Connect() override { return Base().Connect(); }
    void Disconnect() override { Base().Disconnect(); }
    bool IsConnected() override { return Base().IsConnected(); }
    int GetConnectionType() override { return Base().GetConnectionType(); }
    std::string GetConnectionParam(int index) override { return Base().GetConnectionParam(index); }
    bool ChangeConnectionParams(const std::vector<std::string>& params) override
    {
        return Base().ChangeConnectionParams(params);
    }
    const std::string& GetUniqueAddress() override { return Base().GetUniqueAddress(); }
    const std::string& GetControllerModel() override { return Base().GetControllerModel(); }
    std::string GetControllerVendor() override { return Base().GetControllerVendor(); }
    const std::string& GetSerialNumber() override { return Base().GetSerialNumber(); }
    const std::string& GetFirmwareVersion() override { return Base().GetFirmwareVersion(); }
    const std::string& GetHardwareVersion() override { return Base().GetHardwareVersion(); }
    const std::string& GetUserDefinedName() override { return Base().GetUserDefinedName(); }
    const std::string& GetUserDefinedGroup() override { return Base().GetUserDefinedGroup(); }
    const std::string& GetFaultText() override { return Base().GetFaultText(); }
    int GetFaultCode() override { return Base().GetFaultCode(); }
    double GetTemperature() override { return Base().GetTemperature(); }
    double GetInputVoltage() override { return Base().GetInputVoltage(); }
    double GetMaxInputPower() override { return Base().GetMaxInputPower(); }
    int GetStatusInfoCount() override { return Base().GetStatusInfoCount(); }
    const std::string& GetStatusInfoName(int index) override { return Base().GetStatusInfoName(index); }
    const std::string& GetStatusInfoValue(int index) override { return Base().GetStatusInfoValue(index); }
    void ResetParamsToDefault() override { Base().ResetParamsToDefault(); }
    int GetRunningMode() override { return Base().GetRunningMode(); }
    void SetRunningMode(int mode) override { Base().SetRunningMode(mode); }
    int GetAvailableRunningModes() override { return Base().GetAvailableRunningModes(); }
    const ILuTiming* GetTiming() const override { return Base().GetTiming(); }
    ILuTiming* GetTiming() override { return Base().GetTiming(); }
    const ILuPhysOutput* GetPhysOutput() const override { return Base().GetPhysOutput(); }
    ILuPhysOutput* GetPhysOutput() override { return Base().GetPhysOutput(); }
    bool IsLightheadAutoDetectable() override { return Base().IsLightheadAutoDetectable(); }
    bool LoadLightheadDefFromFile(const std::string& path) override { return Base().LoadLightheadDefFromFile(path); }
    int GetLightheadCount() override { return Base().GetLightheadCount(); }
    const ILuLighthead* GetLighthead(int index) const override { return Base().GetLighthead(index); }
    ILuLighthead* GetLighthead(int index) override { return Base().GetLighthead(index); }
    void CheckParams() override { Base().CheckParams(); }
    int GetAvailableTransactionTypes() override { return Base().GetAvailableTransactionTypes(); }
    bool SaveParamsToFile(const std::string& path) override { return Base().SaveParamsToFile(path); }
    bool LoadParamsFromFile(const std::string& path) override { return Base().LoadParamsFromFile(path); }
    bool SendSoftwareTrigger(int triggerIndex) override { return Base().SendSoftwareTrigger(triggerIndex); }
    std::string GetDescriptionFileName() override { return Base().GetDescriptionFileName(); }

    // Reports one signature or none, depending only on hasSignature.
    int GetSignatureCount() override { return eeprom.hasSignature ? 1 : 0; }
    ILuSignatureBase* GetSignature(int index) override
    {
        // Only index 0 exists. The pointer refers into the shared state, so a later lighthead read
        // changes what an earlier caller holds.
        return index == 0 && eeprom.hasSignature ? &eeprom.signature : nullptr;
    }

    void SetBuffersForRawSend(const char* send, int sendLength, char* reply, int replySize, const char* endMarker,
                              int endMarkerLength) override
    {
        m_send = send;
        m_sendLength = sendLength;
        m_reply = reply;
        m_replySize = replySize;
        m_endMarker = endMarker;
        m_endMarkerLength = endMarkerLength;
        // True while any of the three pointers is set; ResetTransaction passes all nulls, which
        // drops it back to false.
        eeprom.holdsBuffers = send || reply || endMarker;
    }

    bool BeginTransaction(int type) override
    {
        // Every attempt is recorded, including the ones refused below.
        eeprom.begun.push_back(type);
        // A second begin while one transaction runs is refused and leaves the running one
        // untouched.
        if (m_transaction != 0)
            return false;
        if (type == kRawSend)
            return BeginRawSend();
        // Any type other than a read or a raw send is refused, and so is a read while acceptReads
        // is off; m_transaction stays 0, so a later wait returns false.
        if (type != kReadLighthead || !eeprom.acceptReads)
            return false;
        m_transaction = type;
        return true;
    }
    int GetTransaction() override { return m_transaction; }
    bool IsTransactionDone() override
    {
        // A running transaction counts as done at once, except a raw send whose answer is
        // NeverDone. A Forgotten send has already reset m_transaction, so it is never done.
        return m_transaction != 0 && !(m_transaction == kRawSend && m_answer.kind == FakePageAnswer::NeverDone);
    }
    bool WaitForTransaction() override
    {
        ++eeprom.waits;
        const int type = m_transaction;
        // The type and the result are captured before the reset below. A WaitFails answer makes
        // the wait fail even though IsTransactionDone reported true.
        const bool done = IsTransactionDone() && !(type == kRawSend && m_answer.kind == FakePageAnswer::WaitFails);
        // The signature changes only on a successful read.
        if (done && type == kReadLighthead)
            DeliverLighthead();
        // The reply is copied for any raw send, even when the wait fails; with no reply buffer,
        // nothing is written.
        if (type == kRawSend)
            CopyReply(); // the answers that fail carry no bytes unless a test gives some
        // Every wait ends the transaction and forgets the buffers, whether or not it succeeded. A
        // wait with no transaction still counts in waits and returns false.
        ResetTransaction();
        return done;
    }
    void AbortTransaction() override
    {
        ++eeprom.aborts;
        ResetTransaction();
    }

private:
    bool BeginRawSend()
    {
        // A null send buffer gives an empty command, which parses as page -1.
        const QByteArray command = m_send ? QByteArray(m_send, m_sendLength) : QByteArray();
        eeprom.rawSends.push_back(command);
        eeprom.replyBufferSizes.push_back(m_reply ? m_replySize : 0);
        eeprom.endMarkers.push_back(m_endMarker ? QByteArray(m_endMarker, m_endMarkerLength) : QByteArray());
        const std::pair<int, QByteArray> page = ParsePageCommand(command);
        // The lookup also uses page -1, so answers[-1] scripts the reply to any command that does
        // not parse.
        const auto answer = eeprom.answers.find(page.first);
        if (answer != eeprom.answers.end()) {
            m_answer = answer->second;
        } else {
            // Only an unscripted page is written into the lighthead image; a scripted answer never
            // stores its page.
            eeprom.lighthead.SetPage(page.first, page.second);
            m_answer = FakePageAnswer{FakePageAnswer::Reply, "UL#0\rU!\r"};
        }
        // A refused send returns false before a transaction starts and without a reset, so the
        // buffers stay held.
        if (m_answer.kind == FakePageAnswer::Refused)
            return false;
        m_transaction = kRawSend;
        // The send is reported as begun but is cleared at once; GetTransaction returns 0, the
        // buffers are dropped and a later wait returns false.
        if (m_answer.kind == FakePageAnswer::Forgotten)
            ResetTransaction();
        return true;
    }

    // As the library does: the bytes received, without a terminating zero.
    void CopyReply()
    {
        // Copies min(replySize, reply size) bytes. Example: a 4-byte buffer and the 8-byte default
        // reply receive "UL#0". An empty reply or a zero-size buffer writes nothing.
        if (m_reply && m_replySize > 0)
            std::memcpy(m_reply, m_answer.reply.constData(), std::min<size_t>(m_replySize, m_answer.reply.size()));
    }

    void DeliverLighthead()
    {
        // The id is copied before any page, so a short read leaves a signature with an id but
        // missing pages.
        eeprom.signature.SetId(eeprom.lighthead.GetIdQ());
        // With readPages -1 every lighthead page is copied. With readPages 5 only pages 0 to 4 are
        // copied, and the later pages keep what the signature held before.
        const int pages = eeprom.readPages < 0 ? eeprom.lighthead.GetPagesCount() : eeprom.readPages;
        for (int i = 0; i < pages; ++i) {
            // Pages the lighthead image does not hold are skipped.
            if (const QByteArray* page = eeprom.lighthead.GetPageQ(i))
                eeprom.signature.SetPage(i, *page);
        }
    }

    // The end of any transaction forgets the raw-send buffers.
    void ResetTransaction()
    {
        // 0 means no transaction; it is set here before the buffers are dropped.
        m_transaction = 0;
        SetBuffersForRawSend(nullptr, 0, nullptr, 0, nullptr, 0);
    }

    // 0, kReadLighthead or kRawSend.
    int m_transaction = 0;
    // The answer played for the current raw send; its reply is still copied on a wait after a
    // failure.
    FakePageAnswer m_answer;
    const char* m_send = nullptr;
    int m_sendLength = 0;
    char* m_reply = nullptr;
    int m_replySize = 0;
    const char* m_endMarker = nullptr;
    int m_endMarkerLength = 0;
};

// Creates the forwarding implementation together with its wrapped controller and an empty EEPROM
// state.
CFakeEepromController::CFakeEepromController() : m_impl(std::make_unique<CImpl>())
{
}

// Defined here, where CImpl is complete, as std::unique_ptr needs to destroy it.
CFakeEepromController::~CFakeEepromController() = default;

// The wrapped controller's state, which drives every forwarded call.
FakeControllerState& CFakeEepromController::State()
{
    return m_impl->base.State();
}

// Changes made through this reference take effect on the next call the program makes.
FakeEepromState& CFakeEepromController::Eeprom()
{
    return m_impl->eeprom;
}

// Returns the implementation as an ILuController pointer; the editor tests wrap it as
// ILuController(fake.Handle()) to hand it to the dialog.
void* CFakeEepromController::Handle() const
{
    return static_cast<ILuController*>(m_impl.get());
}

} // namespace lucor::test
