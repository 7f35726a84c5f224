/*
 * Builds a circuit's limit ranges from its LED data and answers limit questions with a first-order
 * thermal model. The constructor sets the ranges in a fixed order, and each Calc method clamps its
 * inputs and result to them. CalcPower and SolvePower convert between string current and one LED's
 * power on the line Uf + Rf i.
 */
#include "model/CLightheadLEDCircuit.h"

#include <cmath>

namespace lucor {

namespace {

// The pulse that sets the pulse-current maximum: 10 us after a rest of 3 tau.
constexpr double SHORTEST_PULSE = 0.00001;

} // namespace

CLightheadLEDCircuit::CLightheadLEDCircuit(const CLightheadLEDData& data) : CLightheadLEDData(data)
{
    // For example first_channel 2 and joined_channel_count 3 give channels 2, 3 and 4.
    for (int k = 0; k < joined_channel_count; ++k)
        m_joinedChannels.push_back(first_channel + k);

    m_pulseCurrentRange.SetRange(0.0, parallel_count * led_max_pulse_current);
    m_dcCurrentRange.SetRange(0.0, parallel_count * led_max_dc_current);
    m_onTimeRange.SetRange(0.0, led_max_on_time);
    m_offTimeRange.SetRange(0.0, 3.0 * led_rc_thermal);
    // Set before the pulse range narrows, so it spans the nominal pulse maximum.
    m_voltageRange.SetRange(0.0, CalcVoltage(m_pulseCurrentRange.GetMax()));
    // Needs the on-time range set first, since CalcMaxPulseCurrent rejects longer pulses; with
    // led_max_on_time under 10 us the maximum becomes 0.
    m_pulseCurrentRange.SetRange(m_pulseCurrentRange.GetMin(), m_pulseCurrentRange.LimitRange(CalcMaxPulseCurrent(
                                                                   SHORTEST_PULSE, m_offTimeRange.GetMax())));
}

// The three limit formulas solve p (1 - e^(-ton/tau)) = P (1 - e^(-(ton+toff)/tau))
// for one of their variables, p being the power of one LED during the pulse.

double CLightheadLEDCircuit::CalcMaxPulseCurrent(double onTime, double offTime)
{
    const double power = led_max_dc_power;
    const double tau = led_rc_thermal;
    double current = 0.0;
    if (onTime > 0.0 && onTime <= m_onTimeRange.GetMax() && power > 0.0 && tau > 0.0 && led_rf > 0.0) {
        // With ton = toff = tau this gives p = P (1 - e^-2) / (1 - e^-1), about 1.37 P.
        const double pulsePower = (1.0 - std::exp(-(onTime + offTime) / tau)) * power / (1.0 - std::exp(-onTime / tau));
        current = parallel_count * SolvePower(pulsePower);
    }
    return m_pulseCurrentRange.LimitRange(current);
}

double CLightheadLEDCircuit::CalcMaxOnTime(double current, double offTime)
{
    const double power = led_max_dc_power;
    const double tau = led_rc_thermal;
    double time = 0.0;
    if (power > 0.0) {
        const double stringCurrent = m_pulseCurrentRange.LimitRange(current) / parallel_count;
        const double rest = m_offTimeRange.LimitRange(offTime);
        const double ratio = CalcPower(stringCurrent) / power;
        // With r = 2 and toff = tau: -tau ln(-1 / (0.368 - 2)) gives about 0.49 tau.
        time = -tau * std::log((1.0 - ratio) / (std::exp(-rest / tau) - ratio));
    }
    return m_onTimeRange.LimitRange(time);
}

double CLightheadLEDCircuit::CalcMinOffTime(double current, double onTime)
{
    const double power = led_max_dc_power;
    const double tau = led_rc_thermal;
    double time = 0.0;
    if (power > 0.0 && tau > 0.0) {
        const double stringCurrent = m_pulseCurrentRange.LimitRange(current) / parallel_count;
        const double pulse = m_onTimeRange.LimitRange(onTime);
        const double ratio = CalcPower(stringCurrent) / power;
        // Dividing by e^(-ton/tau) multiplies by e^(ton/tau); r = 2 and ton = 0.49 tau give back
        // about tau.
        time = -tau * std::log((1.0 - ratio) / std::exp(-pulse / tau) + ratio);
    }
    return m_offTimeRange.LimitRange(time);
}

double CLightheadLEDCircuit::CalcVoltage(double current)
{
    // For example 1 A over 2 strings of 4 LEDs, Rf 0.5 and Uf 3: (0.25 + 3) * 4 = 13 V.
    return (current / parallel_count * led_rf + led_uf) * serial_count;
}

double CLightheadLEDCircuit::CalcCurrent(double voltage)
{
    if (led_rf == 0.0)
        return 0.0;
    // Inverse of CalcVoltage: 13 V gives (13 / 4 - 3) / 0.5 * 2 = 1 A.
    return ((voltage / serial_count - led_uf) / led_rf) * parallel_count;
}

double CLightheadLEDCircuit::CalcPower(double stringCurrent) const
{
    return led_rf * stringCurrent * stringCurrent + led_uf * stringCurrent;
}

double CLightheadLEDCircuit::SolvePower(double power) const
{
    // Positive root of Rf i^2 + Uf i - p = 0.
    return (std::sqrt(4.0 * led_rf * power + led_uf * led_uf) - led_uf) / (2.0 * led_rf);
}

} // namespace lucor
