// The values of the object model: host getters and setters, lightheads and
// signatures, and what the discovery stores.
#include "controllers/CLuControllerBase.h"

#include "connections/IConnection.h"
#include "model/ILuLightheadCircuit.h"

#include <algorithm>
#include <cmath>

namespace lucor {

namespace {

// Static storage, so the references that the status-info getters return for a bad index stay valid
// after the call.
const std::string EMPTY_TEXT;

// Sizes as int, for comparison with the int indices of the host interfaces.
template <typename T> int Count(const std::vector<T>& list)
{
    return static_cast<int>(list.size());
}

} // namespace

// The connection pointer is adopted by m_connection, so the controller deletes it; a null pointer
// makes the controller a dummy.
CLuControllerBase::CLuControllerBase(CLucorAPI* owner, IConnection* connection)
    : m_owner(owner), m_connection(connection)
{
}

// Signatures are destroyed first, then lightheads, then the connection.
CLuControllerBase::~CLuControllerBase()
{
    ClearSignatures();
    ClearLightheads();
    m_connection.reset();
}

bool CLuControllerBase::IsDummy()
{
    return !m_connection;
}

bool CLuControllerBase::IsConnectable()
{
    // Reports the stored flag only; nothing here contacts the device.
    return m_connectable;
}

int CLuControllerBase::GetConnectionType()
{
    return m_connectionType;
}

std::string CLuControllerBase::GetConnectionParam(int index)
{
    // Returns a copy; an index outside the stored parameters gives an empty string.
    if (index < 0 || index >= Count(m_connectionParams))
        return std::string();
    return m_connectionParams[static_cast<size_t>(index)];
}

int CLuControllerBase::GetStatusInfoCount()
{
    return Count(m_statusInfos);
}

const std::string& CLuControllerBase::GetStatusInfoName(int index)
{
    // A bad index returns the shared empty string rather than a reference into the list.
    if (index < 0 || index >= Count(m_statusInfos))
        return EMPTY_TEXT;
    return m_statusInfos[static_cast<size_t>(index)].name;
}

const std::string& CLuControllerBase::GetStatusInfoValue(int index)
{
    if (index < 0 || index >= Count(m_statusInfos))
        return EMPTY_TEXT;
    return m_statusInfos[static_cast<size_t>(index)].value;
}

void CLuControllerBase::AddStatusInfo(const std::string& name, const std::string& value)
{
    // Appends without looking for an existing name, so a repeated name is reported twice.
    m_statusInfos.push_back({name, value});
}

int CLuControllerBase::GetSignatureCount()
{
    return Count(m_signatures);
}

ILuSignatureBase* CLuControllerBase::GetSignature(int index)
{
    // A borrowed pointer: the controller keeps ownership, and ClearSignatures destroys the object.
    if (index < 0 || index >= Count(m_signatures))
        return nullptr;
    return m_signatures[static_cast<size_t>(index)].get();
}

int CLuControllerBase::GetLightheadCount()
{
    return Count(m_lightheads);
}

const ILuLighthead* CLuControllerBase::GetLighthead(int index) const
{
    if (index < 0 || index >= Count(m_lightheads))
        return nullptr;
    return m_lightheads[static_cast<size_t>(index)].get();
}

ILuLighthead* CLuControllerBase::GetLighthead(int index)
{
    if (index < 0 || index >= Count(m_lightheads))
        return nullptr;
    return m_lightheads[static_cast<size_t>(index)].get();
}

void CLuControllerBase::ClearSignatures()
{
    // Each object is destroyed front to back while the vector still holds all its slots; clear
    // then drops the null pointers.
    for (std::unique_ptr<CEepromSignature>& signature : m_signatures)
        signature.reset();
    m_signatures.clear();
}

void CLuControllerBase::ClearLightheads()
{
    // Same order as ClearSignatures; any lighthead pointer handed out earlier no longer points to
    // a live object afterwards.
    for (std::unique_ptr<ILuLighthead>& lighthead : m_lightheads)
        lighthead.reset();
    m_lightheads.clear();
}

int CLuControllerBase::GetAvailableTransactionTypes()
{
    // The same three transaction bits for every controller built on this base, unless a subclass
    // overrides the method.
    return TRANSACTION_READ_ALL | TRANSACTION_READ_PARAMS | TRANSACTION_WRITE_PARAMS;
}

bool CLuControllerBase::IsTransactionDone()
{
    // Goes through the virtual GetState, so a subclass's own state takes part here.
    return GetState() == TRANSACTION_STATE_DONE;
}

void CLuControllerBase::SetBuffersForRawSend(const char* send, int sendLength, char* reply, int replySize,
                                             const char* endMarker, int endMarkerLength)
{
    // Keeps the caller's pointers and lengths, not copies of the bytes. The raw-send helpers read
    // these buffers later, so they must outlive the send.
    m_rawSendBuffers = {send, sendLength, reply, replySize, endMarker, endMarkerLength};
}

void CLuControllerBase::SetVersions(const std::string& firmware, const std::string& hardware)
{
    m_firmwareVersion = firmware;
    m_hardwareVersion = hardware;
}

bool CLuControllerBase::SetControllerLimits(double maxContinuousCurrent, double maxPulseCurrent,
                                            double minOutputVoltage, double maxOutputVoltage)
{
    if (!std::isfinite(maxContinuousCurrent) || !std::isfinite(maxPulseCurrent) || !std::isfinite(minOutputVoltage) ||
        !std::isfinite(maxOutputVoltage))
        return false;
    // Reached only after all four values passed the check, so the update is all or nothing.
    m_maxContinuousCurrent = maxContinuousCurrent;
    m_maxPulseCurrent = maxPulseCurrent;
    m_minOutputVoltage = minOutputVoltage;
    m_maxOutputVoltage = maxOutputVoltage;
    return true;
}

bool CLuControllerBase::SetChannelCounts(int currentOutputs, int voltageOutputs, int triggerInputs)
{
    const auto acceptable = [](int count) { return count >= 0 && count <= MAX_DEVICE_COUNT; };
    if (!acceptable(currentOutputs) || !acceptable(voltageOutputs) || !acceptable(triggerInputs))
        return false;
    // Resizing keeps the records at lower indices and default-builds new ones; going from 4 to 2
    // trigger inputs drops indices 2 and 3. Growing a vector can move its records, so IRangeValue
    // pointers taken from the getters may not survive this call.
    m_currentOutputs.resize(static_cast<size_t>(currentOutputs));
    m_voltageOutputs.resize(static_cast<size_t>(voltageOutputs));
    m_triggerInputs.resize(static_cast<size_t>(triggerInputs));
    return true;
}

// ILuTiming

void CLuControllerBase::SetTriggerEdge(int edge)
{
    // A controller without an edge setting keeps reporting none.
    if (m_triggerEdge != 0 && edge != 0)
        m_triggerEdge = edge;
}

int CLuControllerBase::GetTriggerInputCount()
{
    return Count(m_triggerInputs);
}

bool CLuControllerBase::IsTriggerIndexValid(int i) const
{
    // The shared bounds check for every per-trigger getter and setter. An invalid index reads as 0
    // or nullptr, and a write to it is ignored.
    return i >= 0 && i < Count(m_triggerInputs);
}

int CLuControllerBase::GetTriggerMode(int i)
{
    return IsTriggerIndexValid(i) ? m_triggerInputs[static_cast<size_t>(i)].mode : 0;
}

void CLuControllerBase::SetTriggerMode(int i, int mode)
{
    if (IsTriggerIndexValid(i))
        m_triggerInputs[static_cast<size_t>(i)].mode = mode;
}

int CLuControllerBase::GetTriggerActive(int i)
{
    return IsTriggerIndexValid(i) ? m_triggerInputs[static_cast<size_t>(i)].active : 0;
}

void CLuControllerBase::SetTriggerActive(int i, int active)
{
    if (IsTriggerIndexValid(i))
        m_triggerInputs[static_cast<size_t>(i)].active = active;
}

const IRangeValue* CLuControllerBase::GetTriggerDelayTime(int i) const
{
    // Points into the trigger record itself, so writes through it change the stored range.
    return IsTriggerIndexValid(i) ? &m_triggerInputs[static_cast<size_t>(i)].delayTime : nullptr;
}

IRangeValue* CLuControllerBase::GetTriggerDelayTime(int i)
{
    return IsTriggerIndexValid(i) ? &m_triggerInputs[static_cast<size_t>(i)].delayTime : nullptr;
}

const IRangeValue* CLuControllerBase::GetTriggerOnTime(int i) const
{
    return IsTriggerIndexValid(i) ? &m_triggerInputs[static_cast<size_t>(i)].onTime : nullptr;
}

IRangeValue* CLuControllerBase::GetTriggerOnTime(int i)
{
    return IsTriggerIndexValid(i) ? &m_triggerInputs[static_cast<size_t>(i)].onTime : nullptr;
}

const IRangeValue* CLuControllerBase::GetTriggerOffTime(int i) const
{
    return IsTriggerIndexValid(i) ? &m_triggerInputs[static_cast<size_t>(i)].offTime : nullptr;
}

IRangeValue* CLuControllerBase::GetTriggerOffTime(int i)
{
    return IsTriggerIndexValid(i) ? &m_triggerInputs[static_cast<size_t>(i)].offTime : nullptr;
}

int CLuControllerBase::GetTriggerEventCount(int i)
{
    return IsTriggerIndexValid(i) ? m_triggerInputs[static_cast<size_t>(i)].eventCount : 0;
}

// ILuPhysOutput

int CLuControllerBase::GetVoltageOutputsCount()
{
    return Count(m_voltageOutputs);
}

bool CLuControllerBase::IsVoltageIndexValid(int i) const
{
    return i >= 0 && i < Count(m_voltageOutputs);
}

const IRangeValue* CLuControllerBase::GetVoltageOutputParams(int i) const
{
    // Points into the voltage output record; writes through it change the stored value.
    return IsVoltageIndexValid(i) ? &m_voltageOutputs[static_cast<size_t>(i)].voltage : nullptr;
}

IRangeValue* CLuControllerBase::GetVoltageOutputParams(int i)
{
    return IsVoltageIndexValid(i) ? &m_voltageOutputs[static_cast<size_t>(i)].voltage : nullptr;
}

void CLuControllerBase::SetVoltageOutputAutosense(int i, bool on)
{
    if (IsVoltageIndexValid(i))
        m_voltageOutputs[static_cast<size_t>(i)].autosense = on;
}

bool CLuControllerBase::GetVoltageOutputAutosense(int i)
{
    // False for an index out of range, the same as autosense off.
    return IsVoltageIndexValid(i) && m_voltageOutputs[static_cast<size_t>(i)].autosense;
}

double CLuControllerBase::GetVoltageOutputOptimal(int i)
{
    return IsVoltageIndexValid(i) ? m_voltageOutputs[static_cast<size_t>(i)].optimalVoltage : 0.0;
}

double CLuControllerBase::GetVoltageOutputMeasure(int i)
{
    return IsVoltageIndexValid(i) ? m_voltageOutputs[static_cast<size_t>(i)].measuredVoltage : 0.0;
}

int CLuControllerBase::GetCurrentOutputsCount()
{
    return Count(m_currentOutputs);
}

bool CLuControllerBase::IsCurrentIndexValid(int i) const
{
    return i >= 0 && i < Count(m_currentOutputs);
}

const IRangeValue* CLuControllerBase::GetCurrentOutputParams(int i) const
{
    return IsCurrentIndexValid(i) ? &m_currentOutputs[static_cast<size_t>(i)].current : nullptr;
}

IRangeValue* CLuControllerBase::GetCurrentOutputParams(int i)
{
    return IsCurrentIndexValid(i) ? &m_currentOutputs[static_cast<size_t>(i)].current : nullptr;
}

double CLuControllerBase::GetLoadCurrentMeasure(int i)
{
    return IsCurrentIndexValid(i) ? m_currentOutputs[static_cast<size_t>(i)].loadCurrentMeasured : 0.0;
}

double CLuControllerBase::GetLoadVoltageMeasure(int i)
{
    return IsCurrentIndexValid(i) ? m_currentOutputs[static_cast<size_t>(i)].loadVoltageMeasured : 0.0;
}

int CLuControllerBase::GetTriggerIndex(int i)
{
    // -1 for a bad channel, which cannot be confused with trigger index 0.
    return IsCurrentIndexValid(i) ? m_currentOutputs[static_cast<size_t>(i)].triggerIndex : -1;
}

void CLuControllerBase::SetTriggerIndex(int i, int trigger)
{
    if (IsCurrentIndexValid(i))
        m_currentOutputs[static_cast<size_t>(i)].triggerIndex = trigger;
}

bool CLuControllerBase::GetCircuitIndex(int channel, int* lighthead, int* circuit)
{
    // Both results start at -1 and are written out even when the channel is invalid or no circuit
    // joins it.
    int foundLighthead = -1;
    int foundCircuit = -1;
    if (IsCurrentIndexValid(channel)) {
        // The outer loop stops once a lighthead has matched, and break ends the circuit loop, so
        // the first lighthead and circuit in list order win. Channel 2 joined in circuit 1 of
        // lighthead 0 gives 0, 1 and true.
        for (int l = 0; l < Count(m_lightheads) && foundLighthead < 0; ++l) {
            ILuLighthead* head = m_lightheads[static_cast<size_t>(l)].get();
            for (int c = 0; c < head->GetCircuitCount(); ++c) {
                const std::vector<int>& channels = head->GetCircuit(c)->GetJoinedChannels();
                if (std::find(channels.begin(), channels.end(), channel) != channels.end()) {
                    foundLighthead = l;
                    foundCircuit = c;
                    break;
                }
            }
        }
    }
    // Either output pointer may be null; that result is then simply not reported.
    if (lighthead)
        *lighthead = foundLighthead;
    if (circuit)
        *circuit = foundCircuit;
    return foundLighthead >= 0;
}

// Raw send

QByteArray CLuControllerBase::RawSendBytes() const
{
    const RawSendBuffers& b = m_rawSendBuffers;
    // A null pointer or a non-positive length gives an empty array; otherwise the bytes are copied
    // out of the caller's buffer.
    if (!b.send || b.sendLength <= 0)
        return QByteArray();
    return QByteArray(b.send, b.sendLength);
}

QByteArray CLuControllerBase::RawEndMarkerBytes() const
{
    const RawSendBuffers& b = m_rawSendBuffers;
    if (!b.endMarker || b.endMarkerLength <= 0)
        return QByteArray();
    return QByteArray(b.endMarker, b.endMarkerLength);
}

void CLuControllerBase::CopyToRawReplyBuffer(const QByteArray& reply) const
{
    const RawSendBuffers& b = m_rawSendBuffers;
    // Nothing is copied unless the buffer holds at least one byte.
    if (!b.reply || b.replySize < 1)
        return;
    // Copies the smaller of replySize and the reply length, so a 12-byte reply into an 8-byte
    // buffer fills all 8 bytes. No NUL is added, and bytes past a shorter reply stay as they were.
    const int n = std::min(b.replySize, static_cast<int>(reply.size()));
    std::copy(reply.constData(), reply.constData() + n, b.reply);
}

} // namespace lucor
