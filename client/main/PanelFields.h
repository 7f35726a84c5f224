#pragma once

// Pieces shared by the two parameter panels.

#include <QString>

#include <cmath>
#include <initializer_list>
#include <limits>

class QLabel;
class QSpinBox;
class QWidget;

namespace lucor {

// A library value (seconds, amperes, volts) as a whole number in an integer
// field: the integer part of value * factor + 0.5, held to the int range so
// that a wild device value cannot overflow the conversion.
inline int ToField(double value, double factor)
{
    const double scaled = std::trunc(value * factor + 0.5);
    if (std::isnan(scaled))
        return 0;
    if (scaled >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (scaled <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(scaled);
}

inline double FromField(int value, double factor)
{
    return value / factor;
}

// A tool tip of the panels: the fixed rich-text start, then the text
// translated in the empty context.
QString PanelToolTip(const char* text);

// A column header: pattern with %1 and %2 replaced by the range in the field
// unit, without decimals.
QString RangeHeader(const QString& pattern, double min, double max, double factor);

// A read-only value: sunken panel frame, selectable by mouse and keyboard.
QLabel* NewValueLabel(const QString& text, const char* toolTip, Qt::Alignment alignment = Qt::Alignment());

// An integer field whose out-of-range entries snap to the nearest bound.
QSpinBox* NewFieldSpin(const char* toolTip, Qt::Alignment alignment = Qt::Alignment());
void SetFieldRange(QSpinBox* spin, double min, double max, double factor);

using WidgetList = std::initializer_list<QWidget*>;
void SetEnabled(WidgetList widgets, bool enabled);

} // namespace lucor
