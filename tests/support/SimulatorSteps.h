#pragma once

#include "CNetnsChanges.h"

#include "simulator/CSimulator.h"

#include <gtest/gtest.h>

#include <string>

namespace lucor::test {

// Controller n of the simulator's defaults at a further address of a veth
// link of the private namespace, 10.231.link.host on vb<link>, which changes
// holds until it ends. A broadcast reaches only the controllers of the link
// it was sent through, so one that a search must find sits on a link, never
// on a loopback address.
inline sim::ControllerConfig NetworkOnLink(CNetnsChanges& changes, int n, int link, int host)
{
    const std::string address = "10.231." + std::to_string(link) + "." + std::to_string(host);
    const std::string entry = address + "/24 dev vb" + std::to_string(link);
    EXPECT_TRUE(changes.Ip("addr add " + entry, "addr del " + entry)) << address;
    sim::ControllerConfig config = sim::DefaultNetworkConfig(n);
    config.address = QString::fromStdString(address);
    return config;
}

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
