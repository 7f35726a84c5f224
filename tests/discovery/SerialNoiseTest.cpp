// Serial ports that send what no controller sends (noise, a line that never
// ends, noise after the probe's answer) cost a search no more than quiet
// ports do: the search keeps its schedule. The same ports are searched quiet
// and noisy in turn, so that a busy machine slows both alike.
#include "DiscoveryFixture.h"

#include <QByteArray>

#include <array>
#include <iostream>

using namespace lucor;
using namespace lucor::sim;
using namespace lucor::test;

namespace {

// The ports as each search finds them, and their quiet twins.
struct PortFaults
{
    const char* name;
    ControllerFaults noisy;
    ControllerFaults quiet;
};

ControllerFaults Silent(int noiseBytesPerSecond = 0, const QByteArray& unfinishedLine = {})
{
    ControllerFaults faults;
    faults.silent = true;
    faults.noiseBytesPerSecond = noiseBytesPerSecond;
    faults.unfinishedLine = unfinishedLine;
    return faults;
}

// Answers the probe, then nothing (or only noise).
ControllerFaults AnswersTheProbe(int noiseBytesPerSecond = 0)
{
    ControllerFaults faults;
    faults.answeredLines = 1;
    faults.noiseBytesPerSecond = noiseBytesPerSecond;
    return faults;
}

const std::array<PortFaults, 4> kPorts = {{
    {"noise at 4000 bytes/s", Silent(4000), Silent()},
    {"noise at 500 bytes/s", Silent(500), Silent()},
    {"an unfinished line", Silent(0, "VV#Norvake#NWL"), Silent()},
    {"noise after the probe's answer", AnswersTheProbe(4000), AnswersTheProbe()},
}};

class SerialNoiseTest : public DiscoveryFixture
{
protected:
    // The search's time with every port noisy or quiet. The change of the
    // faults ends the last search's noise, also what of it is still on the
    // line; the next starts with the probe.
    qint64 SearchMs(bool noisy)
    {
        for (size_t n = 0; n < kPorts.size(); ++n)
            simulator.SetFaults(indexes[n], noisy ? kPorts[n].noisy : kPorts[n].quiet);
        Find(CONNECTION_SERIAL, "NWLUX");
        EXPECT_TRUE(Listed().empty()) << "none of the ports identifies itself";
        return elapsedMs;
    }

    std::vector<int> indexes;
};

} // namespace

TEST_F(SerialNoiseTest, NoisyPortsCostASearchNoMoreThanQuietOnes)
{
    for (size_t n = 0; n < kPorts.size(); ++n)
        indexes.push_back(AddSerial(DefaultSerialConfig(int(n))));
    Start();

    constexpr int kRounds = 2;
    qint64 quietMs = 0;
    qint64 noisyMs = 0;
    for (int round = 0; round < kRounds; ++round) {
        const qint64 quiet = SearchMs(false);
        const qint64 noisy = SearchMs(true);
        std::cout << "round " << round << ": quiet " << quiet << " ms, noisy " << noisy << " ms\n";
        quietMs += quiet;
        noisyMs += noisy;
    }
    // Probing, then three identification cycles for the port that answered
    // the probe: about 4 s either way.
    EXPECT_LE(noisyMs, quietMs * 6 / 5) << "the noisy ports' searches took " << noisyMs << " ms, the quiet ones' "
                                        << quietMs << " ms";
    for (size_t n = 0; n < kPorts.size(); ++n)
        simulator.SetFaults(indexes[n], ControllerFaults());
}
