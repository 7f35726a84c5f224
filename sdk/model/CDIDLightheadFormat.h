#pragma once

#include "model/CEepromSignature.h"
#include "model/CLightheadLEDData.h"

#include <string>
#include <vector>

namespace lucor {

// "LDID" layout: header, vendor, model and serial number pages, then one
// circuit record per page.
constexpr int LDID_FIRST_CIRCUIT_PAGE = 4;
// The most circuit records any signature holds.
constexpr int LDID_MAX_CIRCUITS = EEPROM_MAX_PAGES_COUNT - LDID_FIRST_CIRCUIT_PAGE;

// A digital lighthead description and its encoding in an EEPROM signature.
// Texts are 8-bit Latin-1, one byte per character.
class CDIDLightheadFormat
{
public:
    void Clear();
    // Decodes a complete signature (false and untouched otherwise); the
    // result is whether it carried the "LDID" mark.
    bool ReadFromSignature(const CEepromSignature& signature);
    // Encodes into the signature, first made a blank 16-page one unless it is
    // complete; circuits beyond the family's pages are dropped. Values outside
    // a field's range are stored as the nearest storable value.
    bool WriteToSignature(CEepromSignature& signature);

    bool valid = false;
    std::string id;
    std::string vendor;
    std::string model;
    std::string serial_number;
    std::vector<CLightheadLEDData> circuits;
};

} // namespace lucor
