#pragma once

#include <string>

namespace lucor {

// The English text of a device's error or limit report ("XL" line), with %1
// and %2 replaced by the report's two numbers as the device sent them.
std::string DeviceMessageText(int code, int number1, int number2);

// Why a read took nothing: the reply to the command held a line of this
// tag that could not be read.
std::string DamagedReplyText(const std::string& command, const std::string& tag);
// Why a read sent nothing: the late answers to earlier exchanges were still
// coming when its time ran out.
std::string UnsettledReadText(const std::string& command);

} // namespace lucor
