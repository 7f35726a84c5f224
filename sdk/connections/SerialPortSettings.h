#pragma once

#include "platform/SerialLine.h"

#include <cstdint>

namespace lucor {

// The record that configures a serial port, as codes:
// baudRate   8/9 1200, 10 2400, 11 4800, 12 9600, 13 14400, 14 19200,
//            15 38400, 16 56000, 17 57600, 19 115200, 20 128000, 21 256000
// dataBits   0 five, 1 six, 2 seven, 3 eight
// parity     0 none, 1 odd, 2 even, 3 mark, 4 space
// stopBits   0 one, 1 one and a half, 2 two
// flowControl 0 off, 1 hardware, 2 XON/XOFF
// The write time-out (seconds and milliseconds parts) applies per byte.
struct SerialPortSettings
{
    int32_t baudRate;
    int32_t dataBits;
    int32_t parity;
    int32_t stopBits;
    int32_t flowControl;
    uint32_t timeoutSeconds;
    uint32_t timeoutMilliseconds;
};

// What the library's search uses: 9600 baud, 8N1, no flow control.
constexpr SerialPortSettings SERIAL_SETTINGS_9600_8N1{12, 3, 0, 0, 0, 0, 0};
// The bootloader's line: 115200 baud, 8N1, no flow control.
constexpr SerialPortSettings SERIAL_SETTINGS_115200_8N1{19, 3, 0, 0, 0, 0, 0};

// The line settings of a record. A code outside its table is a caller's
// error (an assertion in the library); without assertions that setting
// keeps the port's value, as an unknown flow-control code always does.
SerialLineSettings ToSerialLineSettings(const SerialPortSettings& settings);

} // namespace lucor
