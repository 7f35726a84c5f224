#pragma once

// A controller of the API object's list in front of a simulated one, made
// the way the discovery makes it, and driven as a host drives it.
#include "PrivateSerialFolder.h"
#include "WorkerCall.h"

#include "api/ICallbackEvent.h"
#include "controllers/CLuControllerNWLUX.h"
#include "simulator/CSimulator.h"

#include <QByteArray>
#include <QList>
#include <QMutex>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lucor::test {

// Every log message the library reports.
class CMessageLog : public ICallbackEvent
{
public:
    void OnConnect(ILuController*) override {}
    void OnDisconnect(ILuController*) override {}
    void LogEventMessage(ILuController* controller, EventMessage message) override;

    std::vector<EventMessage> Take();
    // The texts of the messages from this source, in order.
    std::vector<std::string> TakeTexts(const std::string& source);

private:
    QMutex m_mutex;
    std::vector<EventMessage> m_messages;
};

class SimulatedControllerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the controller object on its connection (on the worker thread);
    // empty for the class the discovery makes.
    using MakeController = std::function<CLuControllerNWLUX*(CLucorAPI*, IConnection*)>;

    // The controller for the simulator's controller index, appended to the
    // API's list by the worker: identity, counts, limits and versions as its
    // identification reports them, over TCP 30313 or its serial line.
    CLuControllerNWLUX* AddController(int index, const MakeController& make = MakeController());
    // The simulator started with one network controller of the default
    // configuration, and its controller; null (the test failed) when the
    // simulator did not start.
    CLuControllerNWLUX* StartOneNetworkController(const MakeController& make = MakeController());
    // The same with one controller of the kind, in the default configuration
    // as adjust leaves it, over TCP or a pseudo-terminal's serial line.
    CLuControllerNWLUX* StartOneController(sim::ControllerKind kind,
                                           const std::function<void(sim::ControllerConfig&)>& adjust = {},
                                           const MakeController& make = MakeController());

    // Serial controllers added from now on get their links in the test's
    // serial folder, the only one the library looks in.
    void LinkSerialPorts();

    // Begin and wait, as the program's Read and Send do.
    static bool Transact(ILuController* controller, int type);
    // The lines the simulated controller received since the last call.
    QList<QByteArray> TakeLines(int index);

    // No port listing of a test reaches the machine's own serial ports.
    CPrivateSerialFolder serialFolder;
    sim::CSimulator simulator;
    CLucorAPI* api = nullptr;
    CMessageLog messages;
};

} // namespace lucor::test
