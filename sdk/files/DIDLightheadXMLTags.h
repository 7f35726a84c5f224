/*
 * Names of the lighthead definition file, and the file kind that CXmlFileReader::Check and
 * ReadRoot take to accept its root. The two field tables pair each tag with a pointer to a
 * CLightheadLEDData member. Code can then loop over a table, reading or writing data.*field per
 * tag, instead of naming each field separately. The table order is the file order.
 */
#pragma once

#include "files/XmlFileKind.h"
#include "model/CLightheadLEDData.h"

namespace lucor {

// Element names of the lighthead definition file (*.lucor_did), shared by its
// writer and reader.
namespace did_xml {

constexpr const char* ROOT = "lucor_did";
constexpr const char* VERSION_ATTRIBUTE = "version";
constexpr const char* VERSION = "1.0";
constexpr const char* DOCTYPE = "<!DOCTYPE lucor_did>";
// ReadRoot accepts only a root named lucor_did with version exactly "1.0"; any other start raises
// this message.
constexpr XmlFileKind FILE_KIND = {ROOT, VERSION_ATTRIBUTE, VERSION, "The file is not an LucorDid version 1.0 file."};
constexpr const char* VENDOR = "vendor";
constexpr const char* MODEL = "model";
constexpr const char* SERIAL_NUMBER = "serial_number";
constexpr const char* CIRCUIT = "circuit";
constexpr const char* CIRCUIT_INDEX = "circuit_index";
constexpr const char* DESCRIPTION = "description";
constexpr const char* USER_DATA = "user_data";
constexpr const char* LED_TYPE_ID = "led_type_id";

// The field is a pointer to an int member, applied to a record as data.*field.
struct CountField
{
    const char* tag;
    int CLightheadLEDData::*field;
};

// The same pairing as CountField, for double members of the LED data.
struct NumberField
{
    const char* tag;
    double CLightheadLEDData::*field;
};

// In file order; the counts follow user_data, the numbers led_type_id.
constexpr CountField COUNT_FIELDS[] = {
    {"joined_channel_count", &CLightheadLEDData::joined_channel_count},
    {"serial_count", &CLightheadLEDData::serial_count},
    {"parallel_count", &CLightheadLEDData::parallel_count},
};

// Eight numeric LED fields, in the order they stand after led_type_id.
constexpr NumberField NUMBER_FIELDS[] = {
    {"led_wavelength", &CLightheadLEDData::led_wavelength},
    {"led_uf", &CLightheadLEDData::led_uf},
    {"led_rf", &CLightheadLEDData::led_rf},
    {"led_max_dc_current", &CLightheadLEDData::led_max_dc_current},
    {"led_max_pulse_current", &CLightheadLEDData::led_max_pulse_current},
    {"led_max_dc_power", &CLightheadLEDData::led_max_dc_power},
    {"led_rc_thermal", &CLightheadLEDData::led_rc_thermal},
    {"led_max_on_time", &CLightheadLEDData::led_max_on_time},
};

} // namespace did_xml

} // namespace lucor
