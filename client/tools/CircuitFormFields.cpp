/*
 * Copies a circuit record into a circuit form's spin boxes and back. Currents and power are
 * multiplied by 1000 on the way in, and the thermal constant and on-time by 1000000. The reverse
 * divides by the same factors, so a round trip keeps only what the boxes' precision holds.
 */
#include "tools/CircuitFormFields.h"

#include "main/DeviceText.h"
#include "tools/CCircuitWidget.h"

namespace lucor {

namespace {

constexpr double kMilli = 1000.0;
constexpr double kMicro = 1000000.0;

// Truncated toward zero; a value the box cannot take is held at its limits.
int TruncatedInto(double value, const QSpinBox* box)
{
    // Written as !(value > min) so that NaN also lands on the minimum. With limits 0 and 1000:
    // 532.9 gives 532, -5 gives 0, NaN gives 0, and 2000 gives 1000.
    if (!(value > box->minimum()))
        return box->minimum();
    if (value >= box->maximum())
        return box->maximum();
    return static_cast<int>(value);
}

} // namespace

void CircuitToForm(const CLightheadLEDData& circuit, CCircuitWidget& form)
{
    form.m_description->setText(FromDevice(circuit.description));
    form.m_userData->setValue(circuit.user_data);
    form.m_joinedChannelsCount->setValue(circuit.joined_channel_count);
    form.n_serialCount->setValue(circuit.serial_count);
    form.m_parallelCount->setValue(circuit.parallel_count);
    form.m_ledTypeId->setValue(circuit.led_type_id);
    // Only the wavelength is truncated into range here; the other setters are handed the value as
    // it is.
    form.m_ledWavelength->setValue(TruncatedInto(circuit.led_wavelength, form.m_ledWavelength));
    form.m_ledUf->setValue(circuit.led_uf);
    form.m_ledRf->setValue(circuit.led_rf);
    // For example, 0.35 stored becomes 350 in the box.
    form.m_ledMaxDCCurrent->setValue(circuit.led_max_dc_current * kMilli);
    form.m_maxPulsedCurrent->setValue(circuit.led_max_pulse_current * kMilli);
    form.m_ledMaxDCPower->setValue(circuit.led_max_dc_power * kMilli);
    form.m_ledRCThermal->setValue(circuit.led_rc_thermal * kMicro);
    form.m_ledMaxOnTime->setValue(circuit.led_max_on_time * kMicro);
}

CLightheadLEDData FormToCircuit(const CCircuitWidget& form)
{
    CLightheadLEDData circuit;
    circuit.description = ToDevice(form.m_description->text());
    // The box's int value is narrowed to the record's 16-bit field.
    circuit.user_data = static_cast<std::uint16_t>(form.m_userData->value());
    circuit.joined_channel_count = form.m_joinedChannelsCount->value();
    circuit.serial_count = form.n_serialCount->value();
    circuit.parallel_count = form.m_parallelCount->value();
    circuit.led_type_id = static_cast<std::uint16_t>(form.m_ledTypeId->value());
    circuit.led_wavelength = form.m_ledWavelength->value();
    circuit.led_uf = form.m_ledUf->value();
    circuit.led_rf = form.m_ledRf->value();
    // For example, 350 in the box is stored as 0.35.
    circuit.led_max_dc_current = form.m_ledMaxDCCurrent->value() / kMilli;
    circuit.led_max_pulse_current = form.m_maxPulsedCurrent->value() / kMilli;
    circuit.led_max_dc_power = form.m_ledMaxDCPower->value() / kMilli;
    circuit.led_rc_thermal = form.m_ledRCThermal->value() / kMicro;
    circuit.led_max_on_time = form.m_ledMaxOnTime->value() / kMicro;
    return circuit;
}

} // namespace lucor
