#pragma once

// Hundreds of network controllers answering every request at once, in the
// same order each time: a burst far beyond what a socket's default buffer
// holds. They sit on a link of their own (a veth pair of 10.232.0.0/22), at
// addresses that are local there without being an interface's, so that the
// SDK sends through no further sockets for them.
#include "CNetnsChanges.h"
#include "TimeBounds.h"

#include "simulator/CSimulator.h"

#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace lucor::test {

// Whether the links have come up, as veth ends do a moment after they are set up.
inline bool LinksUp(const std::vector<std::string>& names)
{
    for (int tries = 0; tries < 250; ++tries) {
        bool up = true;
        for (const std::string& name : names)
            up = up && std::system(("ip link show dev " + name + " | grep -q 'state UP'").c_str()) == 0;
        if (up)
            return true;
        QThread::msleep(20);
    }
    return false;
}

// Makes the link, which changes takes away again at its end.
inline bool MakeManyControllersLink(CNetnsChanges& changes)
{
    if (!changes.Ip("link add vc0 type veth peer name vd0", "link del vc0"))
        return false;
    for (const char* command : {"addr add 10.232.0.1/22 dev vc0", "addr add 10.232.0.2/22 dev vd0",
                                "link set vc0 up", "link set vd0 up", "route add local 10.232.1.0/24 dev vd0 table local",
                                "route add local 10.232.2.0/24 dev vd0 table local"}) {
        const bool done = std::system((std::string("ip ") + command).c_str()) == 0;
        EXPECT_TRUE(done) << command;
        if (!done)
            return false;
    }
    return LinksUp({"vc0", "vd0"});
}

// How many controllers answer at once in a test whose schedule is fixed, as
// the search's is: 500 in a plain run, fewer by the time scale in a slow one,
// since the simulator must make and the library read all their answers
// within that same schedule. The plain run is the one that shows a burst
// beyond what a socket's buffer holds.
inline int ManyControllersForAFixedSchedule()
{
    return static_cast<int>(500 / TimeScale());
}

// Controller n of the simulator's defaults at its address of the link (n
// below 512).
inline sim::ControllerConfig OnManyControllersLink(int n)
{
    sim::ControllerConfig config = sim::DefaultNetworkConfig(n);
    config.address = QString("10.232.%1.%2").arg(1 + n / 256).arg(n % 256);
    return config;
}

} // namespace lucor::test
