// Direct exported getters against what they cannot beat, each in turns with
// its reference: the same getter exported by a tiny library, a virtual
// call, and a copy of the same text. The range getter's references read the
// very object the getter reads.
#include "CBenchWorld.h"
#include "Interleave.h"

#include "floor/FloorGetter.h"
#include "model/IRangeValue.h"

#include <string>

namespace lucor::bench {

namespace {

// Calls of a getter in one turn: long enough that reading the clock around
// it costs nothing next to them.
constexpr int GETTER_CALLS = 10000;

using RangeGetter = double (*)(lucor_IRangeValue*);

double RangeGetterTurn(RangeGetter getter, lucor_IRangeValue* range, int count)
{
    return TimeRuns(count, [&] {
        benchmark::DoNotOptimize(range);
        benchmark::DoNotOptimize(getter(range));
        return true;
    });
}

// The range of the first controller's first trigger delay, or null with the
// benchmark marked as failed.
lucor_IRangeValue* DelayRange(benchmark::State& state)
{
    CBenchWorld* world = WorldFor(state, WORLD_CONTROLLERS);
    if (!world)
        return nullptr;
    return lucor_ILuTiming_GetTriggerDelayTime(lucor_ILuController_GetTiming(world->Controller(0)), 0);
}

// The same exported shape from a library of nothing else.
void BM_RangeGetValueToFloor(benchmark::State& state)
{
    lucor_IRangeValue* range = DelayRange(state);
    if (!range)
        return;
    RunInTurns(
        state, [&](int count) { return RangeGetterTurn(lucor_IRangeValue_GetValue, range, count); }, GETTER_CALLS,
        [&](int count) { return RangeGetterTurn(lucor_bench_Floor_GetValue, range, count); }, GETTER_CALLS);
}
BENCHMARK(BM_RangeGetValueToFloor)->UseManualTime();

void BM_RangeGetValueToVirtualCall(benchmark::State& state)
{
    lucor_IRangeValue* range = DelayRange(state);
    if (!range)
        return;
    // The object behind the handle, as the exported getter finds it.
    IRangeValue* value = static_cast<IRangeValue*>(static_cast<void*>(range));
    RunInTurns(
        state, [&](int count) { return RangeGetterTurn(lucor_IRangeValue_GetValue, range, count); }, GETTER_CALLS,
        [&](int count) {
            return TimeRuns(count, [&] {
                benchmark::DoNotOptimize(value);
                benchmark::DoNotOptimize(value->GetValue());
                return true;
            });
        },
        GETTER_CALLS);
}
BENCHMARK(BM_RangeGetValueToVirtualCall)->UseManualTime();

using TextGetter = const char* (*)(lucor_ILuController*);

// The text getter against the text copied into a string that already holds
// one like it, as a result slot does.
void TextGetterBench(benchmark::State& state, TextGetter getter)
{
    CBenchWorld* world = WorldFor(state, WORLD_CONTROLLERS);
    if (!world)
        return;
    lucor_ILuController* controller = world->Controller(0);
    const std::string source = getter(controller);
    std::string slot = source;
    RunInTurns(
        state,
        [&](int count) {
            return TimeRuns(count, [&] {
                benchmark::DoNotOptimize(controller);
                benchmark::DoNotOptimize(getter(controller));
                return true;
            });
        },
        GETTER_CALLS,
        [&](int count) {
            return TimeRuns(count, [&] {
                benchmark::DoNotOptimize(source.data());
                slot = source;
                benchmark::DoNotOptimize(slot.data());
                benchmark::ClobberMemory();
                return true;
            });
        },
        GETTER_CALLS);
    state.SetLabel(source);
}

void BM_ControllerModelTextToCopy(benchmark::State& state)
{
    TextGetterBench(state, lucor_ILuController_GetControllerModel);
}
BENCHMARK(BM_ControllerModelTextToCopy)->UseManualTime();

void BM_UniqueAddressTextToCopy(benchmark::State& state)
{
    TextGetterBench(state, lucor_ILuController_GetUniqueAddress);
}
BENCHMARK(BM_UniqueAddressTextToCopy)->UseManualTime();

} // namespace

} // namespace lucor::bench
