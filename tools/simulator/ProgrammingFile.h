#pragma once

#include "simulator/SimConfig.h"

#include <QByteArray>

namespace lucor::sim {

// A firmware programming file (*.fw_update) that the simulated controller
// takes: its model's maker, its model and its hardware version in the
// header, a program of the size its bootloader expects, then a short
// controller-EEPROM chunk.
QByteArray ProgrammingFileFor(const ControllerConfig& config);

} // namespace lucor::sim
