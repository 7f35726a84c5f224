/*
 * Builds the default configuration of the n-th network or serial controller and the state a
 * configuration starts in. Both kinds share one MAC base, and each MAC also seeds its lighthead.
 * InitialState sizes the state's vectors from the configuration's counts.
 */
#include "simulator/SimConfig.h"

#include "simulator/LightheadImage.h"

#include <algorithm>
#include <cmath>

namespace lucor::sim {

namespace {

// Locally administered MACs, so that no simulated device poses as a real vendor's.
constexpr quint64 kMacBase = 0x02A0B1C20000ull;
// Serial MACs start 0x1000 above the network ones, so network n=0 gets 02A0B1C20000 and serial n=0
// gets 02A0B1C21000. They stay apart while n is below 4096.
constexpr int kSerialMacOffset = 0x1000;

ControllerConfig ConfigWithMac(quint64 mac, const QString& name)
{
    ControllerConfig config;
    // Twelve upper-case digits, zero-padded: kMacBase+1 gives "02A0B1C20001".
    config.mac = QString("%1").arg(mac, 12, 16, QChar('0')).toUpper();
    config.name = name;
    // The MAC value is the lighthead's serial, so every controller's ROM ID differs.
    config.lighthead = DefaultLighthead(config.currentOutputs, mac);
    return config;
}

} // namespace

ControllerConfig DefaultNetworkConfig(int n)
{
    ControllerConfig config = ConfigWithMac(kMacBase + quint64(n), QString("Line %1").arg(n + 1));
    config.address = QString("10.231.%1.2").arg(n);
    return config;
}

ControllerConfig DefaultSerialConfig(int n)
{
    ControllerConfig config = ConfigWithMac(kMacBase + kSerialMacOffset + quint64(n), QString("Bench %1").arg(n + 1));
    config.address = QString("192.168.100.%1").arg(10 + n);
    return config;
}

ControllerState InitialState(const ControllerConfig& config)
{
    ControllerState state;
    // The max(0, …) turns a negative count into an empty vector.
    state.triggerInputs.resize(std::max(0, config.triggerInputs));
    state.voltageOutputs.resize(std::max(0, config.voltageOutputs));
    for (VoltageOutput& output : state.voltageOutputs) {
        // Rounds up, so the starting voltage never lies below the minimum: 4.2 becomes 5.
        output.voltage = int(std::ceil(config.minOutputVoltage));
        output.optimalVoltage = output.voltage;
        output.measuredVoltage = output.voltage;
    }
    state.currentOutputs.resize(std::max(0, config.currentOutputs));
    for (int k = 0; k < int(state.currentOutputs.size()); ++k)
        state.currentOutputs[k].triggerIndex = k < config.triggerInputs ? k : 255;
    return state;
}

} // namespace lucor::sim
