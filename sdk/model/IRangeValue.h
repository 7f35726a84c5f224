#pragma once

#include "api/IVirtual.h"

namespace lucor {

// A number together with the interval it must lie in.
class IRangeValue : public IVirtual
{
public:
    virtual double GetMin() = 0;
    virtual double GetMax() = 0;
    virtual double GetValue() = 0;
    virtual void SetValue(double value) = 0;
    virtual double LimitRange(double value) = 0;
};

} // namespace lucor
