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

// The status of a device that moved on again, from either state: only what
// a status read shows.
inline sim::ControllerState StatusMovedOnAgain(sim::ControllerState state)
{
    state.temperature = 47.0;
    state.faultCode = 5;
    state.inputVoltage = 23.0;
    state.currentOutputs[1].loadCurrentMa = 9.5;
    return state;
}

// A device that moved on again in its parameters and its status.
inline sim::ControllerState MovedOnAgainState(sim::ControllerState state)
{
    state = StatusMovedOnAgain(state);
    state.runningModeCode = 3;
    state.triggerEdgeCode = 0;
    state.triggerInputs[0] = sim::TriggerInput{23, 45, 600, 1, 0, 9};
    state.currentOutputs[1].currentMa = 900;
    return state;
}

} // namespace lucor::test
