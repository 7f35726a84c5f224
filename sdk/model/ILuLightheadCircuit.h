/*
 * Declares the host-facing circuit interface: its description, the channels it joins, ranges for
 * currents, voltage and times, and calculators that trade one limit against the others.
 */
#pragma once

#include "api/IVirtual.h"

#include <string>
#include <vector>

namespace lucor {

// Only pointers are returned, so a declaration suffices.
class IRangeValue;

// One LED circuit of a lighthead with its limits (seconds, amperes, volts).
class ILuLightheadCircuit : public IVirtual
{
public:
    virtual const std::string& GetDescription() = 0;
    virtual const std::vector<int>& GetJoinedChannels() = 0;
    virtual IRangeValue* GetPulseCurrentRange() = 0;
    virtual IRangeValue* GetDCCurrentRange() = 0;
    virtual IRangeValue* GetVoltageRange() = 0;
    virtual IRangeValue* GetOnTimeRange() = 0;
    virtual IRangeValue* GetOffTimeRange() = 0;
    virtual double CalcMaxPulseCurrent(double onTime, double offTime) = 0;
    virtual double CalcMaxOnTime(double current, double offTime) = 0;
    virtual double CalcMinOffTime(double current, double onTime) = 0;
    virtual double CalcVoltage(double current) = 0;
    virtual double CalcCurrent(double voltage) = 0;
};

} // namespace lucor
