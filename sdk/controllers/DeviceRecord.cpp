/*
 * Resets a record in place: running mode and edge to 1, each trigger input to mode 1 and active
 * with zero times, voltage entries to their defaults, status values zeroed and the lighthead image
 * emptied.
 */
#include "controllers/DeviceRecord.h"

namespace lucor {

void ClearDeviceRecord(DeviceRecord& record)
{
    record.runningMode = 1;
    record.triggerEdge = 1;
    for (DeviceTriggerEntry& entry : record.triggerEntries) {
        entry.mode = 1;
        entry.active = 1;
        entry.delayTime = 0.0;
        entry.onTime = 0.0;
        entry.offTime = 0.0;
    }
    // Each channel's trigger index becomes its own position, so after a clear channel 2 follows
    // trigger input 2.
    int position = 0;
    for (DeviceCurrentEntry& entry : record.currentEntries)
        entry = DeviceCurrentEntry{position++, 0.0, 0.0, 0.0};
    for (DeviceVoltageEntry& entry : record.voltageEntries)
        entry = DeviceVoltageEntry();
    record.faultCode = 0;
    record.temperature = 0.0;
    record.inputVoltage = 0.0;
    record.maxInputPower = 0.0;
    record.analogIdPresent = false;
    record.analogId = 0;
    record.lightheadImage.Clear();
}

} // namespace lucor
