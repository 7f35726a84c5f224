#include "model/CAIDLighthead.h"

#include <cstdio>

namespace lucor {

namespace {

constexpr int AID_CIRCUIT_COUNT = 4;

} // namespace

bool CAIDLighthead::Init(const std::vector<unsigned char>& analogId)
{
    Clear();
    m_analogId = analogId;
    if (analogId.size() < 2)
        return false;

    const unsigned b0 = analogId[0];
    const unsigned b1 = analogId[1];
    m_vendor = "Tavrin Lighting";
    char model[16];
    std::snprintf(model, sizeof model, "AID_%2X_%2X", b0, b1);
    m_model = model;

    // Bit k of the low nibble of b0 picks the LED set of circuit k; b1 codes
    // the LEDs in series and the strings in parallel.
    const unsigned ledSets = b0 & 0x0F;
    const int serialCount = static_cast<int>((b1 & 0x0F) >> 2) + 4;
    const int parallelCount = static_cast<int>(b1 & 0x03) + 2;
    for (int k = 0; k < AID_CIRCUIT_COUNT; ++k) {
        CLightheadLEDData record;
        record.first_channel = k;
        record.joined_channel_count = 1;
        record.serial_count = serialCount;
        record.parallel_count = parallelCount;
        record.led_max_dc_power = 0.0786;
        record.led_rc_thermal = 0.0364;
        record.led_max_on_time = 1.0;
        const bool firstSet = (ledSets >> k) & 1;
        record.led_uf = firstSet ? 1.9 : 3.6;
        record.led_rf = firstSet ? 4.0 : 5.5;
        record.led_max_dc_current = firstSet ? 0.03 : 0.02;
        record.led_max_pulse_current = firstSet ? 4.0 : 1.0;
        AppendCircuit(new CLightheadLEDCircuit(record));
    }
    return true;
}

} // namespace lucor
