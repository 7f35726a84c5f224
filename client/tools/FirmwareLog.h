#pragma once

#include <QString>

#include <functional>

namespace lucor {

// Where the firmware tool's classes put their status lines; the dialog
// appends each one to its log and lets the window show it.
using FirmwareLog = std::function<void(const QString& line)>;

} // namespace lucor
