/*
 * Builds the shared world the host benchmarks use: StartSimulator gives each network controller
 * its own address and starts them, then CBenchWorld starts the library, searches, connects every
 * listed controller and reads all of it once. World keeps one instance in g_world and rebuilds it
 * whenever another controller count is asked for, and WorldFor turns a build's exception into a
 * skipped benchmark. Errors travel as runtime_error from Fail.
 */
#include "CBenchWorld.h"

#include <stdexcept>
#include <string>

namespace lucor::bench {

namespace {

constexpr const char* NETWORK_MODELS = "NWLUX";

std::unique_ptr<CBenchWorld> g_world;

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what);
}

} // namespace

QString ControllerAddress(int n)
{
    if (n < FIRST_RANGE_CONTROLLERS)
        return QString("10.231.0.%1").arg(64 + n);
    const int m = n - FIRST_RANGE_CONTROLLERS;
    // Past the first 64, each 256 controllers take the next third part: n = 300 gives m = 236, so
    // the third part is 1 and the last part is 236.
    return QString("10.231.%1.%2").arg(1 + m / 256).arg(m % 256);
}

std::unique_ptr<sim::CSimulator> StartSimulator(int controllers)
{
    auto simulator = std::make_unique<sim::CSimulator>();
    for (int n = 0; n < controllers; ++n) {
        sim::ControllerConfig config = sim::DefaultNetworkConfig(n);
        config.address = ControllerAddress(n);
        if (simulator->AddNetworkController(config) < 0)
            Fail(simulator->LastError().toStdString());
    }
    if (!simulator->Start())
        Fail(simulator->LastError().toStdString());
    return simulator;
}

CBenchWorld::CBenchWorld(int controllers) : m_simulator(StartSimulator(controllers))
{
    lucor_InitLucorAPI();
    const std::string error = ConnectAll(controllers);
    // A throwing constructor never runs the destructor, so the library is exited and the simulator
    // stopped here before the throw.
    if (!error.empty()) {
        lucor_ExitLucorAPI();
        m_simulator->Stop();
        Fail(error);
    }
}

std::string CBenchWorld::ConnectAll(int controllers)
{
    lucor_ILucorAPI* api = lucor_GetLucorAPI();
    lucor_ILucorAPI_FindControllers(api, LUCOR_CONNECTION_NETWORK, NETWORK_MODELS);
    lucor_ILuController** list = nullptr;
    unsigned count = 0;
    lucor_ILucorAPI_GetAllControllers(api, &list, &count);
    // A search that lists more or fewer controllers than asked for fails before any of them is
    // kept.
    if (count != static_cast<unsigned>(controllers))
        return "the search found " + std::to_string(count) + " of " + std::to_string(controllers) + " controllers";
    m_controllers.assign(list, list + count);
    for (lucor_ILuController* controller : m_controllers) {
        if (!lucor_ILuController_Connect(controller) || !Transact(controller, LUCOR_TRANSACTION_READ_ALL))
            return "a controller did not connect or read";
    }
    return {};
}

CBenchWorld::~CBenchWorld()
{
    lucor_ExitLucorAPI();
    m_simulator->Stop();
}

CBenchWorld& World(int controllers)
{
    if (!g_world || g_world->Size() != controllers) {
        // The old world is destroyed before the new one is made, so its simulator stops before the
        // next one starts.
        g_world.reset();
        g_world = std::make_unique<CBenchWorld>(controllers);
    }
    return *g_world;
}

CBenchWorld* WorldFor(benchmark::State& state, int controllers)
{
    try {
        return &World(controllers);
    } catch (const std::exception& e) {
        g_world.reset();
        state.SkipWithError(e.what());
        return nullptr;
    }
}

void OneSearchAnIteration(benchmark::internal::Benchmark* run)
{
    run->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5);
}

void EndWorld()
{
    g_world.reset();
}

bool Transact(lucor_ILuController* controller, int type)
{
    return lucor_ILuController_BeginTransaction(controller, type) && lucor_ILuController_WaitForTransaction(controller);
}

} // namespace lucor::bench
