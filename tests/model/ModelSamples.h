/*
 * Shared inputs for the model tests: a typical LED circuit record, and a helper that turns integer
 * lists into raw byte arrays.
 */
#pragma once

#include "model/CLightheadLEDData.h"

#include <QByteArray>

#include <initializer_list>

namespace lucor::test {

// A circuit of 2 strings of 4 LEDs on channels 3 and 4.
inline CLightheadLEDData SampleCircuit()
{
    CLightheadLEDData data;
    data.serial_count = 4;
    data.parallel_count = 2;
    // Per-LED values; circuit limits such as the 8 pulse and 0.06 DC maxima scale them by
    // parallel_count.
    data.led_uf = 1.9;
    data.led_rf = 4.0;
    data.led_max_dc_current = 0.03;
    data.led_max_pulse_current = 4.0;
    data.led_max_dc_power = 0.0786;
    data.led_rc_thermal = 0.0364;
    data.led_max_on_time = 1.0;
    data.first_channel = 3;
    data.joined_channel_count = 2;
    return data;
}

// Each int is cut to a char, so values from 0x80 to 0xFF, such as 0xA3, fit into the QByteArray.
inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

} // namespace lucor::test
