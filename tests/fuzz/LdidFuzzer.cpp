// "LDID" pages of any bytes: decoded into a lighthead description and a
// lighthead, and encoded again into the same description.
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "model/CDIDLighthead.h"
#include "model/CDIDLightheadFormat.h"
#include "model/CEepromSignature.h"

using namespace lucor;
using namespace lucor::fuzz;

namespace {

// The first input byte modulo 3 indexes this array, so every input reaches one of the three
// families.
constexpr int kFamilies[] = {EEPROM_FAMILY_4_PAGES, EEPROM_FAMILY_16_PAGES, EEPROM_FAMILY_80_PAGES};

// This compares every field of CLightheadLEDData that the round trip at the end of the target
// checks. A field left out here is never checked for surviving an encode and a decode.
bool SameCircuit(const CLightheadLEDData& a, const CLightheadLEDData& b)
{
    return a.description == b.description && a.user_data == b.user_data && a.first_channel == b.first_channel &&
           a.joined_channel_count == b.joined_channel_count && a.serial_count == b.serial_count &&
           a.parallel_count == b.parallel_count && a.led_type_id == b.led_type_id &&
           a.led_wavelength == b.led_wavelength && a.led_uf == b.led_uf && a.led_rf == b.led_rf &&
           a.led_max_dc_current == b.led_max_dc_current && a.led_max_pulse_current == b.led_max_pulse_current &&
           a.led_max_dc_power == b.led_max_dc_power && a.led_rc_thermal == b.led_rc_thermal &&
           a.led_max_on_time == b.led_max_on_time;
}

} // namespace

// Byte 0 picks the family, bytes 1 to 8 are the ID, the rest fills pages
// of 32 bytes; a page the input does not fill stays empty.
LUCOR_FUZZ_TARGET(Ldid)
{
    // The target needs the family byte and a whole ID. Shorter inputs return before any check.
    if (size < 1 + EEPROM_ID_SIZE)
        return;
    CEepromSignature signature;
    signature.Init(kFamilies[data[0] % 3]);
    QByteArray id = Bytes(data + 1, EEPROM_ID_SIZE);
    // The first ID byte is overwritten with the family that Init set, so the ID always agrees with
    // the family, whatever the input says.
    id[0] = static_cast<char>(signature.GetFamily());
    signature.SetId(id);
    const QByteArray pages = Bytes(data + 1 + EEPROM_ID_SIZE, size - 1 - EEPROM_ID_SIZE);
    // Filling stops at the family's page count or at the last whole page. For example, 70 bytes
    // fill pages 0 and 1 (64 bytes), and the trailing 6 bytes are ignored.
    for (int page = 0; page < signature.GetPagesCount() && (page + 1) * EEPROM_PAGE_SIZE <= pages.size(); ++page)
        signature.SetPage(page, pages.mid(page * EEPROM_PAGE_SIZE, EEPROM_PAGE_SIZE));

    CDIDLightheadFormat description;
    // This marker shows whether ReadFromSignature wrote anything into the description before
    // refusing it.
    description.vendor = "untouched";
    const bool valid = description.ReadFromSignature(signature);
    // A signature with unfilled pages must be refused, and the description must be left exactly as
    // it was.
    if (!signature.ArePagesFull()) {
        LUCOR_FUZZ_CHECK(!valid && description.vendor == "untouched");
        return;
    }
    // With every page filled, the only thing that decides validity is whether the page data starts
    // with "LDID".
    LUCOR_FUZZ_CHECK(valid == pages.startsWith("LDID"));
    // The ID comes back as text, two characters per ID byte.
    LUCOR_FUZZ_CHECK(description.id.size() == 2 * EEPROM_ID_SIZE);
    LUCOR_FUZZ_CHECK(description.vendor.size() <= 31 && description.model.size() <= 31 &&
                     description.serial_number.size() <= 31);
    LUCOR_FUZZ_CHECK(static_cast<int>(description.circuits.size()) <=
                     signature.GetPagesCount() - LDID_FIRST_CIRCUIT_PAGE);
    for (const CLightheadLEDData& circuit : description.circuits) {
        LUCOR_FUZZ_CHECK(circuit.description.size() <= 8);
        LUCOR_FUZZ_CHECK(circuit.joined_channel_count >= 1 && circuit.serial_count >= 1 && circuit.parallel_count >= 1);
        LUCOR_FUZZ_CHECK(circuit.led_rf > 0.0);
    }

    CDIDLighthead lighthead;
    // Any description that decodes must also build a lighthead, with one circuit per decoded
    // circuit.
    LUCOR_FUZZ_CHECK(lighthead.Init(0, description));
    LUCOR_FUZZ_CHECK(lighthead.GetCircuitCount() == static_cast<int>(description.circuits.size()));

    // Encoding what was decoded gives a signature that decodes the same.
    CEepromSignature copy = signature;
    // Encoding goes into a copy, so the first decode's signature stays as it was for comparison.
    CDIDLightheadFormat encoded = description;
    LUCOR_FUZZ_CHECK(encoded.WriteToSignature(copy));
    CDIDLightheadFormat decoded;
    LUCOR_FUZZ_CHECK(decoded.ReadFromSignature(copy));
    LUCOR_FUZZ_CHECK(decoded.vendor == description.vendor && decoded.model == description.model &&
                     decoded.serial_number == description.serial_number);
    LUCOR_FUZZ_CHECK(decoded.circuits.size() == description.circuits.size());
    for (size_t k = 0; k < decoded.circuits.size(); ++k)
        LUCOR_FUZZ_CHECK(SameCircuit(decoded.circuits[k], description.circuits[k]));
}
