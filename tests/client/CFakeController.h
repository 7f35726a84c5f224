#pragma once

// A controller object that the program's binding reaches through the real
// exported functions, built on the library's interfaces in its own file so
// that tests of the program never see the library's C++ headers.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lucor::test {

struct FakeRange
{
    double min = 0;
    double max = 0;
    double value = 0;
};

struct FakeTriggerInput
{
    int mode = 1;
    int active = 0;
    FakeRange delay;
    FakeRange onTime;
    FakeRange offTime;
    int eventCount = 0;
};

struct FakeChannel
{
    int triggerIndex = -1;
    FakeRange current;
    double loadVoltage = 0;
    double loadCurrent = 0;
    bool hasCircuit = false;
    std::string circuitDescription;
};

struct FakeVoltageOutput
{
    FakeRange voltage;
    bool autosense = false;
    double optimal = 0;
    double measured = 0;
};

struct FakeControllerState
{
    std::string model = "VANT-NWLU4";
    std::string name = "Line 1";
    std::string group = "7";
    std::vector<std::string> connectionParams = {"10.231.0.2", "255.255.255.0", "DHCP"};
    int connectionType = 4;
    bool connectable = true;
    bool connected = false;
    bool connectSucceeds = true;
    bool changeConnectionSucceeds = true;
    int runningMode = 1;
    int availableModes = 1 | 2 | 4 | 8 | 16;
    int triggerEdge = 1;
    bool triggerActiveAvailable = false;
    std::vector<FakeTriggerInput> triggers;
    std::vector<FakeChannel> channels;
    std::vector<FakeVoltageOutput> voltages;
    std::vector<std::pair<std::string, std::string>> statusInfos;

    // Transactions: accepted ones are done at once unless told otherwise.
    bool acceptTransactions = true;
    bool completeTransactions = true;
    int transaction = 0;
    // Called when a transaction is completed with its type.
    std::function<void(int)> onFinish;

    // Parameter and definition files: what the stand-in does with a path
    // (none: it refuses, as the library does a file that does not read).
    std::function<bool(const std::string&)> loadParams;
    std::function<bool(const std::string&)> saveParams;
    std::function<bool(const std::string&)> loadLightheadDef;
    bool lightheadAutoDetectable = true;

    // What the program did.
    std::vector<int> begun;
    int waits = 0;
    int aborts = 0;
    int checks = 0;
    int edgeSets = 0;
    std::vector<int> softwareTriggers;
    std::vector<std::pair<int, int>> activeSets;
    std::vector<std::vector<std::string>> connectionChanges;
};

class CFakeController
{
public:
    CFakeController();
    ~CFakeController();
    CFakeController(const CFakeController&) = delete;
    CFakeController& operator=(const CFakeController&) = delete;

    FakeControllerState& State();
    // The controller handle as the exported functions take it.
    void* Handle() const;

private:
    class CImpl;
    std::unique_ptr<CImpl> m_impl;
};

} // namespace lucor::test
