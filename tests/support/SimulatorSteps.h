#pragma once

#include "simulator/CSimulator.h"

#include <gtest/gtest.h>

namespace lucor::test {

// Adds a simulated controller; a refusal fails the test with the
// simulator's reason and gives -1.
inline int AddNetworkController(sim::CSimulator& simulator, const sim::ControllerConfig& config)
{
    const int index = simulator.AddNetworkController(config);
    EXPECT_GE(index, 0) << qPrintable(simulator.LastError());
    return index;
}

inline int AddSerialController(sim::CSimulator& simulator, const sim::ControllerConfig& config)
{
    const int index = simulator.AddSerialController(config);
    EXPECT_GE(index, 0) << qPrintable(simulator.LastError());
    return index;
}

} // namespace lucor::test
