#pragma once

#include <QString>

namespace lucor {

// A time, current or voltage as the XML files write it: %g with 6
// significant digits (2e-06, 0.5, 24); QString::number ignores the locale.
inline QString XmlNumber(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace lucor
