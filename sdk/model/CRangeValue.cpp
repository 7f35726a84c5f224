#include "model/CRangeValue.h"

namespace lucor {

void CRangeValue::SetValue(double value)
{
    m_value = value;
    Normalize();
}

double CRangeValue::LimitRange(double value)
{
    if (value > m_max)
        return m_max;
    if (value < m_min)
        return m_min;
    return value;
}

void CRangeValue::SetRange(double min, double max)
{
    m_min = min;
    m_max = max;
    Normalize();
}

// Strict comparisons: a value on a bound, and NaN, stay as they are.
void CRangeValue::Normalize()
{
    if (m_min > m_max)
        m_min = m_max;
    if (m_min > m_value)
        m_value = m_min;
    else if (m_value > m_max)
        m_value = m_max;
}

} // namespace lucor
