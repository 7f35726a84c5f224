#pragma once

#include "model/CLightheadLEDData.h"
#include "model/CRangeValue.h"
#include "model/ILuLightheadCircuit.h"

#include <string>
#include <vector>

namespace lucor {

// An LED circuit with the limits derived from its data and the limit formulas
// of a first-order thermal model. Currents at the interface are circuit
// currents (all strings together).
class CLightheadLEDCircuit : public ILuLightheadCircuit, public CLightheadLEDData
{
public:
    explicit CLightheadLEDCircuit(const CLightheadLEDData& data);

    const std::string& GetDescription() override { return description; }
    const std::vector<int>& GetJoinedChannels() override { return m_joinedChannels; }
    IRangeValue* GetPulseCurrentRange() override { return &m_pulseCurrentRange; }
    IRangeValue* GetDCCurrentRange() override { return &m_dcCurrentRange; }
    IRangeValue* GetVoltageRange() override { return &m_voltageRange; }
    IRangeValue* GetOnTimeRange() override { return &m_onTimeRange; }
    IRangeValue* GetOffTimeRange() override { return &m_offTimeRange; }
    double CalcMaxPulseCurrent(double onTime, double offTime) override;
    double CalcMaxOnTime(double current, double offTime) override;
    double CalcMinOffTime(double current, double onTime) override;
    double CalcVoltage(double current) override;
    double CalcCurrent(double voltage) override;

    // Power of one LED at the string current i.
    double CalcPower(double stringCurrent) const;
    // String current at which one LED takes the power p; needs led_rf > 0.
    double SolvePower(double power) const;

private:
    std::vector<int> m_joinedChannels;
    CRangeValue m_pulseCurrentRange;
    CRangeValue m_dcCurrentRange;
    CRangeValue m_voltageRange;
    CRangeValue m_onTimeRange;
    CRangeValue m_offTimeRange;
};

} // namespace lucor
