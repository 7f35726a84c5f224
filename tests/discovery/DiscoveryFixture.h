#pragma once

// A search end to end: the simulator's controllers on the veth addresses of
// the private namespace (and on further addresses of its links), serial ones
// on pseudo-terminals linked into a folder of the test's own, and the API
// with its worker thread.
#include "PrivateSerialFolder.h"
#include "WorkerCall.h"
#include "SimulatorSteps.h"
#include "TimeBounds.h"

#include "controllers/ILuController.h"
#include "simulator/CSimulator.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lucor::test {

// Each status information as "name=value".
inline std::vector<std::string> StatusInfos(ILuController* controller)
{
    std::vector<std::string> infos;
    for (int i = 0; i < controller->GetStatusInfoCount(); ++i)
        infos.push_back(controller->GetStatusInfoName(i) + "=" + controller->GetStatusInfoValue(i));
    return infos;
}

inline std::vector<std::string> ConnectionParams(ILuController* controller)
{
    std::vector<std::string> params;
    for (int i = 0; !controller->GetConnectionParam(i).empty(); ++i)
        params.push_back(controller->GetConnectionParam(i));
    return params;
}

class DiscoveryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ports.IsValid());
        simulator.SetSerialLinkDir(ports.Path());
        lucor_InitLucorAPI();
        api = ApiObject();
        ASSERT_NE(api, nullptr);
    }

    void TearDown() override
    {
        simulator.Stop();
        lucor_ExitLucorAPI();
    }

    int AddNetwork(const sim::ControllerConfig& config) { return AddNetworkController(simulator, config); }

    int AddSerial(const sim::ControllerConfig& config) { return AddSerialController(simulator, config); }

    // Controller n of the simulator's defaults at 10.231.link.host.
    sim::ControllerConfig NetworkOn(int n, int link, int host) { return NetworkOnLink(links, n, link, host); }

    void Start() { ASSERT_TRUE(simulator.Start()) << qPrintable(simulator.LastError()); }

    bool Find(int connectionMask, const std::string& models)
    {
        QElapsedTimer clock;
        clock.start();
        const bool found = api->FindControllers(connectionMask, models);
        elapsedMs = clock.elapsed();
        return found;
    }

    std::vector<ILuController*> Listed() const { return api->GetAllControllers(); }

    // The listed controller with this serial number, or null.
    ILuController* BySerialNumber(const QString& serialNumber) const
    {
        for (ILuController* controller : api->GetAllControllers()) {
            if (controller->GetSerialNumber() == serialNumber.toStdString())
                return controller;
        }
        return nullptr;
    }

    // The datagrams that reached the controllers' port with this text.
    int ReceivedDatagrams(const QByteArray& bytes) const
    {
        int count = 0;
        for (const sim::ReceivedDatagram& datagram : simulator.ReceivedDatagrams())
            count += datagram.bytes == bytes ? 1 : 0;
        return count;
    }

    // No search of a test may reach the machine's own serial ports.
    CPrivateSerialFolder ports;
    CNetnsChanges links; // taken back after the simulator has gone
    sim::CSimulator simulator;
    CLucorAPI* api = nullptr;
    qint64 elapsedMs = 0;
};

} // namespace lucor::test
