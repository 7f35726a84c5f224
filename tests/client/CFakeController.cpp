/*
 * Stands in for a connected controller in tests: CImpl implements the library's controller, timing
 * and physical-output interfaces over one plain FakeControllerState, and returns itself as its own
 * timing and output objects. Getters read the state, setters write into it, and many calls also
 * append to the state's record fields (begun, waits, aborts, activeSets and so on), so a test can
 * both steer the fake and check what the program asked of it. Range values and lighthead circuits
 * are small adaptor objects made on first request and cached, so repeated calls hand back the same
 * pointer. Transactions follow one fixed order: BeginTransaction sets the single pending type, and
 * WaitForTransaction or AbortTransaction clears it.
 */
#include "CFakeController.h"

#include "controllers/ILuController.h"
#include "controllers/ILuPhysOutput.h"
#include "controllers/ILuTiming.h"
#include "model/ILuLighthead.h"
#include "model/ILuLightheadCircuit.h"
#include "model/IRangeValue.h"

#include <algorithm>
#include <map>

namespace lucor::test {

namespace {

// Kept at namespace scope so that getters returning const std::string& have an object that
// outlives the call when they have nothing to report.
const std::string kEmpty;

// Reads and writes go through the pointer, so a test's later change to the FakeRange shows here,
// and SetValue lands in the controller's state.
class CFakeRangeValue : public IRangeValue
{
public:
    explicit CFakeRangeValue(FakeRange* range) : m_range(range) {}
    double GetMin() override { return m_range->min; }
    double GetMax() override { return m_range->max; }
    double GetValue() override { return m_range->value; }
    // Stores the clamped value: with min 0 and max 10, SetValue(12) stores 10 and SetValue(-1)
    // stores 0.
    void SetValue(double value) override { m_range->value = LimitRange(value); }
    // max is applied before min, so if min exceeds max the result is max: min 5, max 3, value 4
    // gives max(4,5)=5, then min(5,3)=3.
    double LimitRange(double value) override { return std::min(std::max(value, m_range->min), m_range->max); }

private:
    FakeRange* m_range;
};

// Carries only its channel's description; every range getter gives nullptr and every Calc method
// gives 0.
class CFakeCircuit : public ILuLightheadCircuit
{
public:
    explicit CFakeCircuit(const FakeChannel* channel) : m_channel(channel) {}
    const std::string& GetDescription() override { return m_channel->circuitDescription; }
    // m_channels is never filled, so the joined list is always empty.
    const std::vector<int>& GetJoinedChannels() override { return m_channels; }
    IRangeValue* GetPulseCurrentRange() override { return nullptr; }
    IRangeValue* GetDCCurrentRange() override { return nullptr; }
    IRangeValue* GetVoltageRange() override { return nullptr; }
    IRangeValue* GetOnTimeRange() override { return nullptr; }
    IRangeValue* GetOffTimeRange() override { return nullptr; }
    double CalcMaxPulseCurrent(double, double) override { return 0; }
    double CalcMaxOnTime(double, double) override { return 0; }
    double CalcMinOffTime(double, double) override { return 0; }
    double CalcVoltage(double) override { return 0; }
    double CalcCurrent(double) override { return 0; }

private:
    const FakeChannel* m_channel;
    std::vector<int> m_channels;
};

// One lighthead with a circuit per channel.
class CFakeLighthead : public ILuLighthead
{
public:
    // The circuit count follows the channel count, including channels whose hasCircuit is false.
    explicit CFakeLighthead(FakeControllerState* state) : m_state(state) {}
    const std::string& GetVendor() override { return kEmpty; }
    const std::string& GetModel() override { return kEmpty; }
    const std::string& GetSerialNumber() override { return kEmpty; }
    int GetSignatureIndex() override { return 0; }
    const std::string& GetSignatureIdString() override { return kEmpty; }
    bool IsTemperatureSupported() override { return false; }
    double GetTemperature() override { return 0; }
    int GetCircuitCount() override { return static_cast<int>(m_state->channels.size()); }
    const ILuLightheadCircuit* GetCircuit(int index) const override
    {
        // Forwards to the non-const overload, which may create and cache the circuit in
        // m_circuits.
        return const_cast<CFakeLighthead*>(this)->GetCircuit(index);
    }
    ILuLightheadCircuit* GetCircuit(int index) override
    {
        if (index < 0 || index >= GetCircuitCount())
            return nullptr;
        // operator[] inserts an empty entry on first use. The circuit is then built against that
        // channel, and later calls return the same object.
        auto& circuit = m_circuits[index];
        if (!circuit)
            circuit = std::make_unique<CFakeCircuit>(&m_state->channels[index]);
        return circuit.get();
    }

private:
    FakeControllerState* m_state;
    // Keyed by circuit index and filled only for indices that were asked for.
    std::map<int, std::unique_ptr<CFakeCircuit>> m_circuits;
};

} // namespace

// A single object serves all three interfaces, so the timing and output objects share the
// controller's state.
class CFakeController::CImpl : public ILuController, public ILuTiming, public ILuPhysOutput
{
public:
    // Public so that CFakeController::State can hand it to tests.
    FakeControllerState state;

    // ---- ILuController ----
    bool IsDummy() override { return false; }
    bool IsConnectable() override { return state.connectable; }
    bool Connect() override
    {
        // Takes the outcome even on failure, so a failed Connect also drops a connection made
        // earlier.
        state.connected = state.connectSucceeds;
        return state.connectSucceeds;
    }
    void Disconnect() override { state.connected = false; }
    bool IsConnected() override { return state.connected; }
    int GetConnectionType() override { return state.connectionType; }
    std::string GetConnectionParam(int index) override
    {
        // An index outside the list gives an empty string rather than failing.
        return index >= 0 && index < static_cast<int>(state.connectionParams.size()) ? state.connectionParams[index]
                                                                                     : std::string();
    }
    bool ChangeConnectionParams(const std::vector<std::string>& params) override
    {
        // Every request is recorded, including those the fake then refuses.
        state.connectionChanges.push_back(params);
        return state.changeConnectionSucceeds;
    }
    const std::string& GetUniqueAddress() override { return kEmpty; }
    const std::string& GetControllerModel() override { return state.model; }
    std::string GetControllerVendor() override { return "Vantrel"; }
    const std::string& GetSerialNumber() override { return kEmpty; }
    const std::string& GetFirmwareVersion() override { return kEmpty; }
    const std::string& GetHardwareVersion() override { return kEmpty; }
    const std::string& GetUserDefinedName() override { return state.name; }
    const std::string& GetUserDefinedGroup() override { return state.group; }
    const std::string& GetFaultText() override { return kEmpty; }
    int GetFaultCode() override { return 0; }
    double GetTemperature() override { return 0; }
    double GetInputVoltage() override { return 0; }
    double GetMaxInputPower() override { return 0; }
    int GetStatusInfoCount() override { return static_cast<int>(state.statusInfos.size()); }
    const std::string& GetStatusInfoName(int index) override
    {
        // Out-of-range indices give the shared empty string; the same holds for the value getter
        // below.
        return InRange(index, state.statusInfos) ? state.statusInfos[index].first : kEmpty;
    }
    const std::string& GetStatusInfoValue(int index) override
    {
        return InRange(index, state.statusInfos) ? state.statusInfos[index].second : kEmpty;
    }
    void ResetParamsToDefault() override {}
    int GetRunningMode() override { return state.runningMode; }
    void SetRunningMode(int mode) override { state.runningMode = mode; }
    int GetAvailableRunningModes() override { return state.availableModes; }
    // Both overloads return this object seen through its ILuTiming base, so timing calls change
    // the same state.
    const ILuTiming* GetTiming() const override { return this; }
    ILuTiming* GetTiming() override { return this; }
    const ILuPhysOutput* GetPhysOutput() const override { return this; }
    ILuPhysOutput* GetPhysOutput() override { return this; }
    bool IsLightheadAutoDetectable() override { return state.lightheadAutoDetectable; }
    bool LoadLightheadDefFromFile(const std::string& path) override
    {
        // With no function set the load is refused; otherwise the function's result is returned.
        // The parameter save and load below work the same way.
        return state.loadLightheadDef && state.loadLightheadDef(path);
    }
    int GetSignatureCount() override { return 0; }
    ILuSignatureBase* GetSignature(int) override { return nullptr; }
    // Exactly one lighthead exists when at least one channel has a circuit, and none otherwise.
    int GetLightheadCount() override { return HasLighthead() ? 1 : 0; }
    const ILuLighthead* GetLighthead(int index) const override
    {
        return index == 0 && HasLighthead() ? &m_lighthead : nullptr;
    }
    ILuLighthead* GetLighthead(int index) override { return index == 0 && HasLighthead() ? &m_lighthead : nullptr; }
    // Only counts calls; nothing is checked.
    void CheckParams() override { ++state.checks; }
    int GetAvailableTransactionTypes() override { return 0xFF; }
    // The type is recorded before any check, so refused requests also show in begun.
    bool BeginTransaction(int type) override
    {
        state.begun.push_back(type);
        // Refused when the test turns transactions off, or while one is still pending, since only
        // one can be pending at a time.
        if (!state.acceptTransactions || state.transaction != 0)
            return false;
        state.transaction = type;
        return true;
    }
    int GetTransaction() override { return state.transaction; }
    // Reports done only while a transaction is pending and the test lets transactions complete.
    bool IsTransactionDone() override { return state.transaction != 0 && state.completeTransactions; }
    // Ignores completeTransactions. It counts the wait, fails when nothing is pending, and
    // otherwise ends the pending transaction.
    bool WaitForTransaction() override
    {
        ++state.waits;
        const int type = state.transaction;
        if (type == 0)
            return false;
        // Cleared before onFinish runs, so the callback can begin a new transaction and have it
        // accepted.
        state.transaction = 0;
        if (state.onFinish)
            state.onFinish(type);
        return true;
    }
    void AbortTransaction() override
    {
        ++state.aborts;
        state.transaction = 0;
    }
    bool SaveParamsToFile(const std::string& path) override { return state.saveParams && state.saveParams(path); }
    bool LoadParamsFromFile(const std::string& path) override { return state.loadParams && state.loadParams(path); }
    bool SendSoftwareTrigger(int triggerIndex) override
    {
        // Records the index and always reports success.
        state.softwareTriggers.push_back(triggerIndex);
        return true;
    }
    // Built from state.model under a fixed folder with an .htm suffix, so changing the model
    // changes the name.
    std::string GetDescriptionFileName() override { return "vantrel/" + state.model + ".htm"; }
    void SetBuffersForRawSend(const char*, int, char*, int, const char*, int) override {}

    // ---- ILuTiming ----
    int GetTriggerEdge() override { return state.triggerEdge; }
    // Counts every call. The edge changes only when both the current and the new edge are nonzero:
    // from edge 1, SetTriggerEdge(2) gives 2, while a later SetTriggerEdge(0) leaves 2.
    void SetTriggerEdge(int edge) override
    {
        ++state.edgeSets;
        if (state.triggerEdge != 0 && edge != 0)
            state.triggerEdge = edge;
    }
    int GetTriggerInputCount() override { return static_cast<int>(state.triggers.size()); }
    int GetTriggerMode(int i) override { return InRange(i, state.triggers) ? state.triggers[i].mode : 0; }
    void SetTriggerMode(int i, int mode) override
    {
        if (InRange(i, state.triggers))
            state.triggers[i].mode = mode;
    }
    bool IsTriggerActiveAvailable() override { return state.triggerActiveAvailable; }
    int GetTriggerActive(int i) override { return InRange(i, state.triggers) ? state.triggers[i].active : 0; }
    void SetTriggerActive(int i, int active) override
    {
        // Recorded before the range check, so out-of-range indices also appear in activeSets.
        state.activeSets.emplace_back(i, active);
        if (InRange(i, state.triggers))
            state.triggers[i].active = active;
    }
    // The member pointer selects which of the trigger's three ranges to wrap. The same FakeRange
    // always yields the same cached adaptor.
    const IRangeValue* GetTriggerDelayTime(int i) const override { return Trigger(i, &FakeTriggerInput::delay); }
    IRangeValue* GetTriggerDelayTime(int i) override { return Trigger(i, &FakeTriggerInput::delay); }
    const IRangeValue* GetTriggerOnTime(int i) const override { return Trigger(i, &FakeTriggerInput::onTime); }
    IRangeValue* GetTriggerOnTime(int i) override { return Trigger(i, &FakeTriggerInput::onTime); }
    const IRangeValue* GetTriggerOffTime(int i) const override { return Trigger(i, &FakeTriggerInput::offTime); }
    IRangeValue* GetTriggerOffTime(int i) override { return Trigger(i, &FakeTriggerInput::offTime); }
    int GetTriggerEventCount(int i) override { return InRange(i, state.triggers) ? state.triggers[i].eventCount : 0; }

    // ---- ILuPhysOutput ----
    int GetVoltageOutputsCount() override { return static_cast<int>(state.voltages.size()); }
    const IRangeValue* GetVoltageOutputParams(int i) const override { return Voltage(i); }
    IRangeValue* GetVoltageOutputParams(int i) override { return Voltage(i); }
    void SetVoltageOutputAutosense(int i, bool on) override
    {
        if (InRange(i, state.voltages))
            state.voltages[i].autosense = on;
    }
    // An index out of range reads as autosense off.
    bool GetVoltageOutputAutosense(int i) override { return InRange(i, state.voltages) && state.voltages[i].autosense; }
    double GetVoltageOutputOptimal(int i) override
    {
        return InRange(i, state.voltages) ? state.voltages[i].optimal : 0;
    }
    double GetVoltageOutputMeasure(int i) override
    {
        return InRange(i, state.voltages) ? state.voltages[i].measured : 0;
    }
    int GetCurrentOutputsCount() override { return static_cast<int>(state.channels.size()); }
    const IRangeValue* GetCurrentOutputParams(int i) const override { return Current(i); }
    IRangeValue* GetCurrentOutputParams(int i) override { return Current(i); }
    double GetLoadCurrentMeasure(int i) override
    {
        return InRange(i, state.channels) ? state.channels[i].loadCurrent : 0;
    }
    double GetLoadVoltageMeasure(int i) override
    {
        return InRange(i, state.channels) ? state.channels[i].loadVoltage : 0;
    }
    // An out-of-range channel gives -1, the same value a FakeChannel starts with when no trigger
    // is assigned.
    int GetTriggerIndex(int i) override { return InRange(i, state.channels) ? state.channels[i].triggerIndex : -1; }
    void SetTriggerIndex(int i, int trigger) override
    {
        if (InRange(i, state.channels))
            state.channels[i].triggerIndex = trigger;
    }
    // Writes both outputs on every call, so both pointers must be valid. When found, the lighthead
    // is 0 and the circuit index equals the channel index; otherwise both are -1.
    bool GetCircuitIndex(int channel, int* lighthead, int* circuit) override
    {
        const bool found = InRange(channel, state.channels) && state.channels[channel].hasCircuit;
        *lighthead = found ? 0 : -1;
        *circuit = found ? channel : -1;
        return found;
    }

private:
    // Converts the size to int so that negative indices compare as out of range.
    template <typename T> static bool InRange(int i, const std::vector<T>& list)
    {
        return i >= 0 && i < static_cast<int>(list.size());
    }

    bool HasLighthead() const
    {
        return std::any_of(state.channels.begin(), state.channels.end(),
                           [](const FakeChannel& channel) { return channel.hasCircuit; });
    }

    // const so that const getters can use it; m_ranges is mutable for that. The const_cast lets
    // the adaptor write values back into the state.
    IRangeValue* Range(const FakeRange* range) const
    {
        auto& value = m_ranges[range];
        if (!value)
            value = std::make_unique<CFakeRangeValue>(const_cast<FakeRange*>(range));
        return value.get();
    }
    // Picks the member of trigger i that the pointer names, such as &FakeTriggerInput::delay.
    IRangeValue* Trigger(int i, FakeRange FakeTriggerInput::*member) const
    {
        return InRange(i, state.triggers) ? Range(&(state.triggers[i].*member)) : nullptr;
    }
    IRangeValue* Voltage(int i) const
    {
        return InRange(i, state.voltages) ? Range(&state.voltages[i].voltage) : nullptr;
    }
    IRangeValue* Current(int i) const
    {
        return InRange(i, state.channels) ? Range(&state.channels[i].current) : nullptr;
    }

    // Keyed by the address of the backing FakeRange, which is what keeps one adaptor per range.
    mutable std::map<const FakeRange*, std::unique_ptr<CFakeRangeValue>> m_ranges;
    // Points at this object's state, so the lighthead sees the same channels the output calls use.
    CFakeLighthead m_lighthead{&state};
};

CFakeController::CFakeController() : m_impl(std::make_unique<CImpl>())
{
}

CFakeController::~CFakeController() = default;

// Tests set the fake up and read its records through this reference; each interface call sees the
// state as it is at that moment.
FakeControllerState& CFakeController::State()
{
    return m_impl->state;
}

void* CFakeController::Handle() const
{
    // Converts to ILuController* first. With three bases, a direct CImpl* to void* need not point
    // at that subobject, and the receiver reads the handle as ILuController*.
    return static_cast<ILuController*>(m_impl.get());
}

} // namespace lucor::test
