// Export of the object model into a device record, and import of a received
// record with the lighthead it describes.
#include "controllers/CLuControllerNWLUxBase.h"

#include "api/LucorAssert.h"
#include "controllers/DeviceProtocol.h"
#include "model/CDIDLightheadFormat.h"

#include <algorithm>
#include <cstdio>

namespace lucor {

namespace {

constexpr const char* ANALOG_ID_NAME = "Analog ID";

// Caps a model count at a record list's length, so mismatched sizes copy only the common prefix: 4
// inputs and 2 entries copy 2.
template <typename T> size_t Within(size_t count, const std::vector<T>& list)
{
    return std::min(count, list.size());
}

} // namespace

void CLuControllerNWLUxBase::ExportParams(DeviceRecord& record)
{
    // Release builds skip this check; Within then keeps every loop inside the shorter list.
    LUCOR_ASSERT(record.triggerEntries.size() >= m_triggerInputs.size() &&
                 record.currentEntries.size() >= m_currentOutputs.size() &&
                 record.voltageEntries.size() >= m_voltageOutputs.size());
    record.runningMode = m_runningMode;
    record.triggerEdge = m_triggerEdge;

    for (size_t i = 0; i < Within(m_triggerInputs.size(), record.triggerEntries); ++i) {
        TriggerInputRecord& input = m_triggerInputs[i];
        DeviceTriggerEntry& entry = record.triggerEntries[i];
        // Any mode or active value other than 1 goes out as 0.
        entry.mode = input.mode == 1 ? 1 : 0;
        entry.active = input.active == 1 ? 1 : 0;
        entry.delayTime = input.delayTime.GetValue();
        entry.onTime = input.onTime.GetValue();
        entry.offTime = input.offTime.GetValue();
    }
    for (size_t i = 0; i < Within(m_currentOutputs.size(), record.currentEntries); ++i) {
        CurrentOutputRecord& output = m_currentOutputs[i];
        DeviceCurrentEntry& entry = record.currentEntries[i];
        // An index IsTriggerIndexValid rejects goes out as NO_TRIGGER_CODE; the lighthead pass can
        // leave -1 here for a circuit whose trigger lies past the inputs.
        entry.triggerIndex =
            IsTriggerIndexValid(output.triggerIndex) ? output.triggerIndex : static_cast<int>(NO_TRIGGER_CODE);
        entry.current = output.current.GetValue();
    }
    for (size_t i = 0; i < Within(m_voltageOutputs.size(), record.voltageEntries); ++i) {
        VoltageOutputRecord& output = m_voltageOutputs[i];
        DeviceVoltageEntry& entry = record.voltageEntries[i];
        entry.voltage = output.voltage.GetValue();
        entry.autosense = output.autosense ? 1 : 0;
    }
}

void CLuControllerNWLUxBase::ImportParams(const DeviceRecord& record)
{
    // Values are reset first, so any input or output beyond the record's entries ends with reset
    // values rather than stale ones.
    ResetValues();
    // The running mode goes through its setter, the trigger edge straight into the field.
    SetRunningMode(record.runningMode);
    m_triggerEdge = record.triggerEdge;

    for (size_t i = 0; i < Within(m_triggerInputs.size(), record.triggerEntries); ++i) {
        TriggerInputRecord& input = m_triggerInputs[i];
        const DeviceTriggerEntry& entry = record.triggerEntries[i];
        // Any nonzero device value reads as 1.
        input.mode = entry.mode != 0 ? 1 : 0;
        input.active = entry.active != 0 ? 1 : 0;
        input.delayTime.SetValue(entry.delayTime);
        input.onTime.SetValue(entry.onTime);
        input.offTime.SetValue(entry.offTime);
        // Event counts come from the last reading itself.
        if (i < m_workRecord.triggerEntries.size())
            input.eventCount = m_workRecord.triggerEntries[i].eventCount;
    }
    for (size_t i = 0; i < Within(m_currentOutputs.size(), record.currentEntries); ++i) {
        CurrentOutputRecord& output = m_currentOutputs[i];
        const DeviceCurrentEntry& entry = record.currentEntries[i];
        // An invalid index imports as -1, not as the code used on export.
        output.triggerIndex = IsTriggerIndexValid(entry.triggerIndex) ? entry.triggerIndex : -1;
        output.current.SetValue(entry.current);
        output.loadCurrentMeasured = entry.loadCurrent;
        output.loadVoltageMeasured = entry.loadVoltage;
    }
    for (size_t i = 0; i < Within(m_voltageOutputs.size(), record.voltageEntries); ++i) {
        VoltageOutputRecord& output = m_voltageOutputs[i];
        const DeviceVoltageEntry& entry = record.voltageEntries[i];
        output.voltage.SetValue(entry.voltage);
        // Only exactly 1 turns autosense on.
        output.autosense = entry.autosense == 1;
        output.optimalVoltage = entry.optimalVoltage;
        output.measuredVoltage = entry.measuredVoltage;
    }

    m_faultCode = record.faultCode;
    m_temperature = record.temperature;
    m_inputVoltage = record.inputVoltage;
    m_maxInputPower = record.maxInputPower;
    // The analog ID comes before the lighthead step, which may clear or rebuild the lighthead
    // objects.
    ImportAnalogId(record);
    ImportLighthead(record.lightheadImage);
}

// Once reported, the pair is refreshed by every import (0 when the device
// sent no analog ID this time).
void CLuControllerNWLUxBase::ImportAnalogId(const DeviceRecord& record)
{
    auto found = std::find_if(m_statusInfos.begin(), m_statusInfos.end(),
                              [](const StatusInfoRecord& info) { return info.name == ANALOG_ID_NAME; });
    // Nothing to add or refresh: there is no pair yet and no analog ID in this record.
    if (found == m_statusInfos.end() && !record.analogIdPresent)
        return;
    // Sixteen bytes hold any 32-bit int in decimal, sign and terminator included, at most 12
    // bytes.
    char text[16];
    std::snprintf(text, sizeof text, "%d", record.analogId);
    // Replacing in place keeps the pair's position among the status information.
    if (found != m_statusInfos.end())
        *found = StatusInfoRecord{ANALOG_ID_NAME, text};
    else
        AddStatusInfo(ANALOG_ID_NAME, text);
}

// Lighthead objects are rebuilt only from a complete image, deleted when no
// lighthead is reported, and otherwise left as they are, so that handles
// survive a read that finds the same lighthead again.
void CLuControllerNWLUxBase::ImportLighthead(const CEepromSignature& image)
{
    if (image.GetFamily() == 0) {
        // With signatures gone, the next lighthead reported is always treated as new by
        // IsNewLightheadInRecord.
        ClearSignatures();
        ClearLightheads();
        return;
    }
    // A partial image changes nothing, so existing handles stay valid while pages are still
    // missing.
    if (!image.ArePagesFull())
        return;
    if (m_signatures.empty())
        m_signatures.emplace_back(new CEepromSignature);
    CEepromSignature& signature = *m_signatures.front();
    // The image is stored before decoding, so even when decoding fails below,
    // IsNewLightheadInRecord no longer reports this image as new and a read-all does not fetch its
    // pages again.
    signature = image;

    CDIDLightheadFormat format;
    // A format that cannot be read clears the lighthead objects here; InitFirstLighthead clears
    // them itself when its Init fails.
    if (!format.ReadFromSignature(signature) || !InitFirstLighthead(format))
        ClearLightheads();
}

} // namespace lucor
