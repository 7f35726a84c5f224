#pragma once

#include "model/CLightheadLEDData.h"

namespace lucor {

class CCircuitWidget;

// A circuit record shown in a circuit form: currents and power in mA and mW,
// times in microseconds, everything else as stored. The form's ranges and
// decimals clamp and round what it is given.
void CircuitToForm(const CLightheadLEDData& circuit, CCircuitWidget& form);
// first_channel is left 0: it follows from the order of the circuits.
CLightheadLEDData FormToCircuit(const CCircuitWidget& form);

} // namespace lucor
