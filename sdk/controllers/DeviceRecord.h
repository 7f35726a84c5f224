#pragma once

#include "model/CEepromSignature.h"

#include <vector>

namespace lucor {

// Times in seconds.
struct DeviceTriggerEntry
{
    int mode = 0;
    int active = 0;
    double delayTime = 0.0;
    double onTime = 0.0;
    double offTime = 0.0;
    int eventCount = 0;
};

// Currents in amperes, voltages in volts.
struct DeviceCurrentEntry
{
    int triggerIndex = 0;
    double current = 0.0;
    double loadCurrent = 0.0;
    double loadVoltage = 0.0;
};

struct DeviceVoltageEntry
{
    int autosense = 0;
    double voltage = 0.0;
    double optimalVoltage = 0.0;
    double measuredVoltage = 0.0;
};

// One parameter and status set of a device in the units of the object model:
// filled by reply lines, and the source of the write commands.
struct DeviceRecord
{
    int runningMode = 1;
    int triggerEdge = 1;
    std::vector<DeviceTriggerEntry> triggerEntries;
    std::vector<DeviceCurrentEntry> currentEntries;
    std::vector<DeviceVoltageEntry> voltageEntries;
    int faultCode = 0;
    double temperature = 0.0;
    double inputVoltage = 0.0;
    double maxInputPower = 0.0;
    bool analogIdPresent = false;
    int analogId = 0;
    CEepromSignature lightheadImage;
};

// The cleared state; list lengths and event counts are kept.
void ClearDeviceRecord(DeviceRecord& record);

} // namespace lucor
