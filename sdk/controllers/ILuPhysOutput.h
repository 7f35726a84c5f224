/*
 * Declares the output side of a controller: each voltage output has a settable range value, an
 * autosense switch and optimal and measured readings, and each current output (channel) has a
 * settable range value, load readings and the trigger input it follows.
 */
#pragma once

#include "api/IVirtual.h"

namespace lucor {

// This is only forward declared; callers of the parameter getters include its header to read or
// set values.
class IRangeValue;

// Output side of a controller: voltage outputs and current outputs (channels).
class ILuPhysOutput : public IVirtual
{
public:
    virtual int GetVoltageOutputsCount() = 0;
    virtual const IRangeValue* GetVoltageOutputParams(int i) const = 0;
    virtual IRangeValue* GetVoltageOutputParams(int i) = 0;
    virtual void SetVoltageOutputAutosense(int i, bool on) = 0;
    virtual bool GetVoltageOutputAutosense(int i) = 0;
    virtual double GetVoltageOutputOptimal(int i) = 0;
    virtual double GetVoltageOutputMeasure(int i) = 0;
    virtual int GetCurrentOutputsCount() = 0;
    virtual const IRangeValue* GetCurrentOutputParams(int i) const = 0;
    virtual IRangeValue* GetCurrentOutputParams(int i) = 0;
    virtual double GetLoadCurrentMeasure(int i) = 0;
    virtual double GetLoadVoltageMeasure(int i) = 0;
    virtual int GetTriggerIndex(int i) = 0;
    virtual void SetTriggerIndex(int i, int trigger) = 0;
    virtual bool GetCircuitIndex(int channel, int* lighthead, int* circuit) = 0;
};

} // namespace lucor
