#pragma once

// A broadcast list as the program builds it for a controller with two
// trigger inputs and four channels (22 pairs), and the datagram it gives.
#include "api/GroupBroadcastDatagram.h"

#include <string>

namespace lucor::test {

inline GroupBroadcastParams ProgramList(const std::string& group = "26")
{
    return {
        {"Model", "VANT-NWLU4"},
        {"GroupID", group},
        {"RunMode", "16"},
        {"TriggerEdge", "2"},
        {"OutputVoltageMode", "1"},
        {"OutputVoltage", "24"},
        {"TriggerDelayTime#0", "100"},
        {"TriggerOnTime#0", "500"},
        {"TriggerOffTime#0", "1000"},
        {"TriggerMode#0", "1"},
        {"TriggerDelayTime#1", "1000000"},
        {"TriggerOnTime#1", "1"},
        {"TriggerOffTime#1", "200"},
        {"TriggerMode#1", "0"},
        {"ChannelCurrent#0", "1500"},
        {"ChannelTriggerIndex#0", "0"},
        {"ChannelCurrent#1", "0"},
        {"ChannelTriggerIndex#1", "-1"},
        {"ChannelCurrent#2", "10000"},
        {"ChannelTriggerIndex#2", "1"},
        {"ChannelCurrent#3", "250"},
        {"ChannelTriggerIndex#3", "3"},
    };
}

// The body of ProgramList, written out byte by byte.
inline std::string ProgramBodyHex()
{
    const char* const rows[] = {
        "00",                               // 0
        "04",                               // 1: external switch
        "01",                               // 2: negative edge
        "01",                               // 3: voltage output mode
        "18000000",                         // 4: 24 V
        "01000000",                         // 8: trigger modes 1, 0, -, -
        "6400000040420F000000000000000000", // 12: delays 100, 1000000
        "F4010000010000000000000000000000", // 28: on times 500, 1
        "E8030000C80000000000000000000000", // 44: off times 1000, 200
        "00FF0103",                         // 60: channel trigger indexes 0, -1, 1, 3
        "DC0500001027FA00",                 // 64: currents 1500, 0, 10000, 250
    };
    std::string hex;
    for (const char* row : rows)
        hex += row;
    return hex;
}

inline std::string ProgramDatagram(const std::string& groupHex = "1A")
{
    return "Norvake#G#" + groupHex + "#00#" + ProgramBodyHex();
}

} // namespace lucor::test
