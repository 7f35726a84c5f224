#pragma once

#include "model/IRangeValue.h"

namespace lucor {

// A value kept within [minimum, maximum]; when the bounds cross, the maximum wins.
class CRangeValue : public IRangeValue
{
public:
    double GetMin() override { return m_min; }
    double GetMax() override { return m_max; }
    double GetValue() override { return m_value; }
    void SetValue(double value) override;
    double LimitRange(double value) override;

    // Sets the bounds for the library's own records; hosts only set values.
    void SetRange(double min, double max);

private:
    void Normalize();

    double m_min = 0.0;
    double m_max = 0.0;
    double m_value = 0.0;
};

} // namespace lucor
