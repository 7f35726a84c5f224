/*
 * Names of the parameter file. The writer shown builds each element from them, and FILE_KIND tells
 * CXmlFileReader which root and version to accept. The value texts carry enumerated settings: the
 * edge, the trigger mode, autosense and the running mode. RUNNING_MODES maps mode bits to texts,
 * and a mode missing from the table falls back to MODE_OFF.
 */
#pragma once

#include "files/XmlFileKind.h"

namespace lucor {

// Names of the parameter file (*.lucor_par), shared by its writer and reader.
namespace params_xml {

constexpr const char* ROOT = "lucor_params";
constexpr const char* VERSION_ATTRIBUTE = "version";
constexpr const char* VERSION = "1.0";
constexpr const char* DOCTYPE = "<!DOCTYPE lucor_params>";
// Check and ReadRoot refuse a root other than lucor_params with version exactly "1.0", raising
// this message.
constexpr XmlFileKind FILE_KIND = {ROOT, VERSION_ATTRIBUTE, VERSION,
                                   "The file is not an LucorParams version 1.0 file."};
constexpr const char* RUNNING_MODE = "running_mode";
constexpr const char* TIMING = "timing";
constexpr const char* TRIGGER_EDGE = "trigger_edge";
constexpr const char* TRIGGER_INPUT = "trigger_input";
constexpr const char* TRIGGER_INDEX = "trigger_index";
constexpr const char* TRIGGER_MODE = "trigger_mode";
constexpr const char* DELAY_TIME = "delay_time";
constexpr const char* ON_TIME = "on_time";
constexpr const char* OFF_TIME = "off_time";
constexpr const char* PHYS_OUTPUT = "phys_output";
constexpr const char* CURRENT_OUTPUT = "current_output";
constexpr const char* CHANNEL_INDEX = "channel_index";
constexpr const char* CURRENT = "current";
constexpr const char* VOLTAGE_OUTPUT = "voltage_output";
constexpr const char* SUPPLY_INDEX = "supply_index";
constexpr const char* VOLTAGE = "voltage";
constexpr const char* AUTOSENSE = "autosense";

// Element text of enumerated values; the writer picks positive only for edge 1, and enabled only
// for mode 1.
constexpr const char* POSITIVE_EDGE = "positive_edge";
constexpr const char* NEGATIVE_EDGE = "negative_edge";
constexpr const char* ENABLED = "enabled";
constexpr const char* DISABLED = "disabled";
constexpr const char* TRUE_TEXT = "true";
constexpr const char* FALSE_TEXT = "false";
// Written for every mode without a table entry, including the off bit 1 itself, which has none.
constexpr const char* MODE_OFF = "off";

// Pairs a running-mode bit with its text; RunningModeText in the writer searches it by mode.
struct ModeText
{
    int mode;
    const char* text;
};

// Every other running mode is written as "off", and every other text read as off.
constexpr ModeText RUNNING_MODES[] = {
    {2, "external_trigger"}, {4, "continuous"},        {8, "software_trigger"},
    {16, "external_switch"}, {64, "internal_trigger"},
};

} // namespace params_xml

} // namespace lucor
