#pragma once

#include <QString>

#include <string>

namespace lucor {

// Numbers and codes as the controller protocol carries them. Parsing and
// printing never depend on the process locale.

// The leading integer of a field, as C's atoi reads it in the C locale,
// saturated to 32 bits; 0 when there is none.
int WireInt(const QString& field);
// The leading decimal number of a text, as C's atof reads it in the C locale;
// 0 when there is none or it is not finite.
double WireDouble(const QString& field);
double LeadingNumber(const std::string& text);
// Whether the whole field is one such number (white space and a sign
// before it allowed, as the C library reads them): an integer within 32
// bits, a finite decimal number.
bool IsWireInt(const QString& field);
bool IsWireDouble(const QString& field);

// value / unit rounded half upward, saturated to the range of a "%u" field:
// NaN, negative and tiny values give 0, oversized ones the largest value.
unsigned ToWireUnits(double value, double unit);
// Whole volts, truncated toward zero, saturated the same way.
unsigned ToWireVolts(double volts);

// Running-mode bit <-> device code (off, and anything unknown, is 0).
unsigned RunningModeToCode(int mode);
int CodeToRunningMode(int code);
// Trigger edge 1 positive / 2 negative <-> device code 0 / 1.
unsigned TriggerEdgeToCode(int edge);
int CodeToTriggerEdge(int code);

} // namespace lucor
