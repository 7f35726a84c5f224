#pragma once

#include <cstdint>
#include <string>

namespace lucor {

// The data of one LED circuit: parallel_count strings of serial_count LEDs,
// driven by joined_channel_count adjacent channels from first_channel on.
// Per-LED and per-string values in seconds, amperes, volts, ohms and watts;
// the wavelength in units of 10 nm. Texts are 8-bit Latin-1.
struct CLightheadLEDData
{
    std::string description;
    std::uint16_t user_data = 0;
    int first_channel = 0;
    int joined_channel_count = 0;
    int serial_count = 0;
    int parallel_count = 0;
    std::uint16_t led_type_id = 0;
    double led_wavelength = 0.0;
    double led_uf = 0.0;
    double led_rf = 0.0;
    double led_max_dc_current = 0.0;
    double led_max_pulse_current = 0.0;
    double led_max_dc_power = 0.0;
    double led_rc_thermal = 0.0;
    double led_max_on_time = 0.0;
};

} // namespace lucor
