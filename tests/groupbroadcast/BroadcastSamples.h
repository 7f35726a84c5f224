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
    return std::string("00") // 0
           + "04"            // 1: external switch
           + "01"            // 2: negative edge
           + "01"            // 3: voltage output mode
           + "18000000"      // 4: 24 V
           + "01000000"      // 8: trigger modes of inputs 0 to 3
           + "64000000"
             "40420F00"
             "00000000"
             "00000000" // 12: delays
           + "F4010000"
             "01000000"
             "00000000"
             "00000000" // 28: on times
           + "E8030000"
             "C8000000"
             "00000000"
             "00000000" // 44: off times
           + "00FF0103" // 60: trigger indexes of channels 0 to 3
           + "DC05"
             "0000"
             "1027"
             "FA00"; // 64: currents
}

inline std::string ProgramDatagram(const std::string& groupHex = "1A")
{
    return "Norvake#G#" + groupHex + "#00#" + ProgramBodyHex();
}

} // namespace lucor::test
