// The resets of the object model: ranges, values, host defaults and the
// controller found again.
#include "controllers/CLuControllerBase.h"

#include "connections/IConnection.h"

namespace lucor {

// Collapses every range to zero width and clears measured values, event counts and autosense, then
// ResetValues sets the working values; a subclass sets the real ranges after calling this.
void CLuControllerBase::ResetRanges()
{
    for (CurrentOutputRecord& output : m_currentOutputs) {
        output.current.SetRange(0.0, 0.0);
        output.current.SetValue(0.0);
        output.loadVoltageMeasured = 0.0;
        output.loadCurrentMeasured = 0.0;
    }
    for (TriggerInputRecord& input : m_triggerInputs) {
        for (CRangeValue* range : {&input.delayTime, &input.onTime, &input.offTime}) {
            range->SetRange(0.0, 0.0);
            range->SetValue(0.0);
        }
        input.eventCount = 0;
    }
    for (VoltageOutputRecord& output : m_voltageOutputs) {
        output.voltage.SetRange(0.0, 0.0);
        output.voltage.SetValue(0.0);
        output.autosense = false;
        output.optimalVoltage = 0.0;
        output.measuredVoltage = 0.0;
    }
    ResetValues();
}

// Unlike the host defaults, a value reset leaves every trigger input enabled.
void CLuControllerBase::ResetValues()
{
    for (CurrentOutputRecord& output : m_currentOutputs) {
        output.triggerIndex = 0;
        output.current.SetValue(0.0);
    }
    for (TriggerInputRecord& input : m_triggerInputs) {
        input.mode = 1;
        // Copies mode, so every input ends with both mode and active at 1.
        input.active = input.mode;
        input.delayTime.SetValue(0.0);
        input.onTime.SetValue(0.0);
        input.offTime.SetValue(0.0);
    }
    for (VoltageOutputRecord& output : m_voltageOutputs)
        output.voltage.SetValue(0.0);
}

// Running mode goes off before any output is touched; every value then goes to the minimum of its
// current range through the public setters rather than the fields.
void CLuControllerBase::ResetParamsToDefault()
{
    SetRunningMode(RUNNING_MODE_OFF);
    GetTiming()->SetTriggerEdge(1);
    for (int i = 0; i < GetTriggerInputCount(); ++i) {
        SetTriggerMode(i, 0);
        for (IRangeValue* range : {GetTriggerDelayTime(i), GetTriggerOnTime(i), GetTriggerOffTime(i)})
            range->SetValue(range->GetMin());
    }
    for (int i = 0; i < GetCurrentOutputsCount(); ++i) {
        IRangeValue* current = GetCurrentOutputParams(i);
        current->SetValue(current->GetMin());
        SetTriggerIndex(i, 0);
    }
    for (int i = 0; i < GetVoltageOutputsCount(); ++i) {
        IRangeValue* voltage = GetVoltageOutputParams(i);
        voltage->SetValue(voltage->GetMin());
        SetVoltageOutputAutosense(i, true);
    }
}

// Takes ownership of the new connection, destroying any held one, and clears identity, connection
// settings and status; ranges, output records and lightheads stay as they are.
void CLuControllerBase::Rediscover(std::unique_ptr<IConnection> connection)
{
    m_connection = std::move(connection);
    ResetTransaction();
    SetState(TRANSACTION_STATE_IDLE);
    m_connected = false;
    m_connectionType = 0;
    m_connectionParams.clear();
    // Stays false until SetConnection recomputes it, so Connect refuses a rediscovered controller
    // whose connection is not yet set.
    m_connectable = false;
    m_requestedConnectionParams.clear();
    m_runningMode = RUNNING_MODE_OFF;
    m_triggerEdge = 0;
    // Cleared so that trigger-active support comes back only when firmware versions are reported
    // again.
    m_triggerActiveAvailable = false;
    m_model.clear();
    m_serialNumber.clear();
    m_firmwareVersion.clear();
    m_hardwareVersion.clear();
    m_userDefinedName.clear();
    // The group returns to the default constant, not to an empty value.
    m_userDefinedGroup = DEFAULT_USER_DEFINED_GROUP;
    m_faultText.clear();
    m_faultCode = 0;
    m_temperature = 0.0;
    m_inputVoltage = 0.0;
    m_maxInputPower = 0.0;
    m_statusInfos.clear();
    m_rawSendData.clear();
    m_rawReply.clear();
    m_rawEndMarker.clear();
    m_stepCount = 0;
}

} // namespace lucor
