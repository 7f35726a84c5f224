#pragma once

// A device that moved on from what a model read before holds, so that a
// later read shows whether it took anything.
#include "simulator/SimConfig.h"

namespace lucor::test {

inline sim::ControllerState MovedOnState(sim::ControllerState state)
{
    state.runningModeCode = 2;
    state.triggerEdgeCode = 1;
    state.triggerInputs[0] = sim::TriggerInput{17, 30, 400, 1, 1, 5};
    state.triggerInputs[2].mode = 0;
    state.triggerInputs[3].active = 0;
    state.currentOutputs[1].currentMa = 700;
    state.currentOutputs[1].loadCurrentMa = 12.5;
    state.voltageOutputs[0].optimalVoltage = 23.5;
    state.temperature = 41.5;
    state.faultCode = 3;
    return state;
}

} // namespace lucor::test
