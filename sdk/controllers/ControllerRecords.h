#pragma once

#include "model/CRangeValue.h"

#include <string>

namespace lucor {

// One trigger input; times in seconds.
struct TriggerInputRecord
{
    int mode = 0; // 1 enabled, 0 disabled
    int active = 0;
    CRangeValue delayTime;
    CRangeValue onTime;
    CRangeValue offTime;
    int eventCount = 0;
};

// One current output (load channel).
struct CurrentOutputRecord
{
    int triggerIndex = 0;
    CRangeValue current; // A
    double loadVoltageMeasured = 0.0;
    double loadCurrentMeasured = 0.0;
};

// One voltage output (supply).
struct VoltageOutputRecord
{
    CRangeValue voltage; // V
    bool autosense = false;
    double optimalVoltage = 0.0;
    double measuredVoltage = 0.0;
};

struct StatusInfoRecord
{
    std::string name;
    std::string value;
};

// The caller's buffers of the next raw-send transaction; not owned.
struct RawSendBuffers
{
    const char* send = nullptr;
    int sendLength = 0;
    char* reply = nullptr;
    int replySize = 0;
    const char* endMarker = nullptr;
    int endMarkerLength = 0;
};

} // namespace lucor
