/*
 * Declares, for each trigger input, its mode, active flag, delay, on and off times as range
 * values, and an event count, plus one trigger edge shared by all inputs.
 */
#pragma once

#include "api/IVirtual.h"

namespace lucor {

class IRangeValue;

// Trigger side of a controller; i is a trigger-input index.
class ILuTiming : public IVirtual
{
public:
    virtual int GetTriggerEdge() = 0;
    virtual void SetTriggerEdge(int edge) = 0;
    virtual int GetTriggerInputCount() = 0;
    virtual int GetTriggerMode(int i) = 0;
    virtual void SetTriggerMode(int i, int mode) = 0;
    virtual bool IsTriggerActiveAvailable() = 0;
    virtual int GetTriggerActive(int i) = 0;
    virtual void SetTriggerActive(int i, int active) = 0;
    // Each time comes as a range value to read or set; the parameter file reader sets them through
    // SetValue after a reset.
    virtual const IRangeValue* GetTriggerDelayTime(int i) const = 0;
    virtual IRangeValue* GetTriggerDelayTime(int i) = 0;
    virtual const IRangeValue* GetTriggerOnTime(int i) const = 0;
    virtual IRangeValue* GetTriggerOnTime(int i) = 0;
    virtual const IRangeValue* GetTriggerOffTime(int i) const = 0;
    virtual IRangeValue* GetTriggerOffTime(int i) = 0;
    virtual int GetTriggerEventCount(int i) = 0;
};

} // namespace lucor
