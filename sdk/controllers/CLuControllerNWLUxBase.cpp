/*
 * Binds the network controller to its device: the running modes and transaction types it offers,
 * the clamping of currents and voltages ahead of the lighthead pass, and the ranges and records a
 * reset gives. ResetRanges sizes the work and exchange records to the model's input and output
 * counts, the same counts WriteParamsCommands hands to the command builder. Reply lines enter the
 * work record through HandleReplyLine, and device messages and failed reads are logged through the
 * owner.
 */
#include "controllers/CLuControllerNWLUxBase.h"

#include "api/CLucorAPI.h"
#include "api/LucorAssert.h"
#include "connections/IConnection.h"
#include "controllers/DeviceMessages.h"

namespace lucor {

namespace {

// Internal trigger is left out here; GetAvailableRunningModes adds it only once trigger-active
// support is known.
constexpr int BASE_RUNNING_MODES = RUNNING_MODE_OFF | RUNNING_MODE_EXTERNAL_TRIGGER | RUNNING_MODE_CONTINUOUS |
                                   RUNNING_MODE_SOFTWARE_TRIGGER | RUNNING_MODE_EXTERNAL_SWITCH;
constexpr int BASE_TRANSACTIONS = TRANSACTION_READ_ALL | TRANSACTION_READ_PARAMS | TRANSACTION_WRITE_PARAMS;
constexpr int PROTOCOL_TRANSACTIONS = TRANSACTION_READ_STATUS | TRANSACTION_READ_LIGHTHEAD | TRANSACTION_RAW_SEND;
constexpr int TRIGGER_ACTIVE_TRANSACTIONS = TRANSACTION_READ_TRIGGER_ACTIVE | TRANSACTION_WRITE_TRIGGER_ACTIVE;

constexpr const char* VENDOR = "Vantrel";
constexpr const char* MESSAGE_SOURCE = "Controller";
constexpr uint32_t MESSAGE_TYPE = 1;
constexpr uint32_t FAILED_READ_PRIORITY = 2; // error

// Device time ranges in time units: delay, on and off time up to 1 s.
constexpr double TIME_TOP_UNITS = 1000000.0;
// With a time unit u the minimums are 2u delay, 1u on and 200u off, the top 1000000u; at u = 1e-6
// the top is 1.0 and the minimum off time 0.0002.
constexpr double MIN_DELAY_UNITS = 2.0;
constexpr double MIN_ON_UNITS = 1.0;
constexpr double MIN_OFF_UNITS = 200.0;

void SetRangeAt(CRangeValue& range, double min, double max, double value)
{
    range.SetRange(min, max);
    range.SetValue(value);
}

} // namespace

CLuControllerNWLUxBase::CLuControllerNWLUxBase(CLucorAPI* owner, IConnection* connection)
    : CLuControllerBase(owner, connection)
{
    m_lightheadAutoDetect = true;
}

std::string CLuControllerNWLUxBase::GetControllerVendor()
{
    return VENDOR;
}

int CLuControllerNWLUxBase::GetAvailableRunningModes()
{
    return m_triggerActiveAvailable ? (BASE_RUNNING_MODES | RUNNING_MODE_INTERNAL_TRIGGER) : BASE_RUNNING_MODES;
}

int CLuControllerNWLUxBase::GetAvailableTransactionTypes()
{
    const int types = BASE_TRANSACTIONS | PROTOCOL_TRANSACTIONS;
    return m_triggerActiveAvailable ? (types | TRIGGER_ACTIVE_TRANSACTIONS) : types;
}

void CLuControllerNWLUxBase::CheckParams()
{
    // The pulse limit applies with the mode off as well; only continuous and external switch take
    // the continuous limit.
    const bool pulseLimit = m_runningMode == RUNNING_MODE_OFF || m_runningMode == RUNNING_MODE_EXTERNAL_TRIGGER ||
                            m_runningMode == RUNNING_MODE_SOFTWARE_TRIGGER ||
                            m_runningMode == RUNNING_MODE_INTERNAL_TRIGGER;
    const double limit = pulseLimit ? m_maxPulseCurrent : m_maxContinuousCurrent;
    // Only values are clamped, not ranges: with a limit of 2.0 a current of 2.5 becomes 2.0 and
    // -0.1 becomes 0.
    for (CurrentOutputRecord& output : m_currentOutputs) {
        if (output.current.GetValue() < 0.0)
            output.current.SetValue(0.0);
        else if (output.current.GetValue() > limit)
            output.current.SetValue(limit);
    }
    for (VoltageOutputRecord& output : m_voltageOutputs) {
        if (output.voltage.GetValue() < m_minOutputVoltage)
            output.voltage.SetValue(m_minOutputVoltage);
        else if (output.voltage.GetValue() > m_maxOutputVoltage)
            output.voltage.SetValue(m_maxOutputVoltage);
    }
    // Runs last, so the circuit limits can lower the currents clamped above.
    CheckLightheadLimits();
}

void CLuControllerNWLUxBase::ResetRanges()
{
    CLuControllerBase::ResetRanges();

    // Record lengths follow the model's counts; resizing and then clearing leaves both records
    // blank and of equal length.
    m_workRecord.triggerEntries.resize(m_triggerInputs.size());
    m_workRecord.currentEntries.resize(m_currentOutputs.size());
    m_workRecord.voltageEntries.resize(m_voltageOutputs.size());
    ClearDeviceRecord(m_workRecord);
    m_exchangeRecord = m_workRecord;
    m_recordBeforeRead.reset(); // of the old lengths: it must not come back

    m_triggerEdge = 1;
    for (CurrentOutputRecord& output : m_currentOutputs)
        SetRangeAt(output.current, 0.0, m_maxPulseCurrent, 0.0);
    const double u = m_timeUnit;
    const double top = TIME_TOP_UNITS * u;
    for (TriggerInputRecord& input : m_triggerInputs) {
        input.mode = 1;
        input.active = 1;
        SetRangeAt(input.delayTime, MIN_DELAY_UNITS * u, top, MIN_DELAY_UNITS * u);
        SetRangeAt(input.onTime, MIN_ON_UNITS * u, top, MIN_ON_UNITS * u);
        SetRangeAt(input.offTime, MIN_OFF_UNITS * u, top, MIN_OFF_UNITS * u);
    }
    for (VoltageOutputRecord& output : m_voltageOutputs)
        SetRangeAt(output.voltage, m_minOutputVoltage, m_maxOutputVoltage, m_minOutputVoltage);
}

bool CLuControllerNWLUxBase::SendTriggerCommand(int triggerIndex, const QElapsedTimer*, double)
{
    // Fails without a connection; a negative write result counts as failure, anything else as
    // success.
    return m_connection && m_connection->WriteCommandWithoutReply(SoftwareTriggerCommand(triggerIndex)) >= 0;
}

std::string CLuControllerNWLUxBase::ReportDeviceMessage(int priority, int code, int number1, int number2)
{
    std::string text = DeviceMessageText(code, number1, number2);
    // The text is returned even without an owner, after only this assertion.
    LUCOR_ASSERT(m_owner);
    // Priority and code pass through as the device sent them.
    if (m_owner)
        m_owner->LogEventMessage(this, MESSAGE_TYPE, static_cast<uint32_t>(priority), static_cast<uint32_t>(code), text,
                                 MESSAGE_SOURCE);
    return text;
}

void CLuControllerNWLUxBase::ReportDamagedRead()
{
    // Cleared before logging, so one damaged reply is reported once.
    m_replyDamaged = false;
    ReportFailedRead(DamagedReplyText(m_readCommand.trimmed().toStdString(), m_damagedTag.toStdString()));
}

void CLuControllerNWLUxBase::ReportUnsettledRead(const QByteArray& command)
{
    ReportFailedRead(UnsettledReadText(command.trimmed().toStdString()));
}

void CLuControllerNWLUxBase::ReportFailedRead(const std::string& text)
{
    // Without an owner the report is dropped with no assertion; otherwise it is logged with code
    // 0.
    if (m_owner)
        m_owner->LogEventMessage(this, MESSAGE_TYPE, FAILED_READ_PRIORITY, 0, text, MESSAGE_SOURCE);
}

ReplyLine CLuControllerNWLUxBase::HandleReplyLine(const QString& line, ReplyScope scope)
{
    // Splits the line and applies it under the given scope and the controller's units; the
    // returned kind tells the caller what was taken.
    const ReplyLine reply = ApplyReplyLine(SplitReplyLine(line), scope, Units(), m_workRecord);
    if (reply.kind == ReplyLine::DEVICE_MESSAGE)
        ReportDeviceMessage(reply.message[0], reply.message[1], reply.message[2], reply.message[3]);
    return reply;
}

bool CLuControllerNWLUxBase::IsNewLightheadInRecord() const
{
    const CEepromSignature& image = m_workRecord.lightheadImage;
    // A family of 0 means the record names no lighthead, so nothing needs reading.
    if (image.GetFamily() == 0)
        return false;
    // Only the IdQ of signature 0 is compared with the image's.
    return m_signatures.empty() || m_signatures.front()->GetIdQ() != image.GetIdQ();
}

std::vector<QByteArray> CLuControllerNWLUxBase::WriteParamsCommands() const
{
    return lucor::WriteParamsCommands(m_workRecord, static_cast<int>(m_triggerInputs.size()),
                                      static_cast<int>(m_voltageOutputs.size()),
                                      static_cast<int>(m_currentOutputs.size()), Units());
}

std::vector<QByteArray> CLuControllerNWLUxBase::WriteTriggerActiveCommands() const
{
    return lucor::WriteTriggerActiveCommands(m_workRecord, static_cast<int>(m_triggerInputs.size()));
}

} // namespace lucor
