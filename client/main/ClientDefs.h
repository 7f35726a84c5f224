#pragma once

// The library's bit values and model names as the program uses them.

namespace lucor {

// Running modes.
constexpr int kModeOff = 1;
constexpr int kModeExternalTrigger = 2;
constexpr int kModeContinuous = 4;
constexpr int kModeSoftwareTrigger = 8;
constexpr int kModeExternalSwitch = 16;
constexpr int kModeTrigger = 32; // listed only when a controller offers it
constexpr int kModeInternalTrigger = 64;

// Transaction types.
constexpr int kReadAll = 1;
constexpr int kReadStatus = 4;
constexpr int kReadLighthead = 8;
constexpr int kWriteParams = 16;
constexpr int kRawSend = 32;
constexpr int kWriteTriggerActive = 128;

// Connection types: serial, and the bits of the network kinds.
constexpr int kSerialConnection = 1;
constexpr int kNetworkConnection = 4;
constexpr int kNetworkConnections = 4 | 8 | 16;

// Controller models the window treats apart: the network model (the one
// with a group, the one a group broadcast reaches) and the PWLU1.
constexpr char kModelNWLU4[] = "VANT-NWLU4";
constexpr char kModelPWLU1[] = "PWLU1";

} // namespace lucor
