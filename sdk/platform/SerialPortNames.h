#pragma once

#include <string>

namespace lucor {

constexpr int LAST_SERIAL_PORT_NUMBER = 255;

// Serial ports keep their "COM<n>" names (1 to 255). COM1-COM32 are the
// nodes ttyS0-ttyS31, COM33-COM64 ttyUSB0-ttyUSB31 and COM65-COM96
// ttyACM0-ttyACM31, looked up in /dev or in the folder that
// LUCOR_SERIAL_DIR names. Other names have no node: the result is empty.
std::string SerialPortNode(const std::string& portName);

// Whether a node is a character device with a line behind it; a port
// whose kernel serial type reads 0 has no UART and is not present. Looks
// at the node only, never opens it. sysCharRoot is where the kernel lists
// character devices by number.
bool SerialNodePresent(const std::string& node, const std::string& sysCharRoot = "/sys/dev/char");

} // namespace lucor
