// Direct exported getters against what they cannot beat, each in turns with
// its reference: the same getter exported by a tiny library, a virtual
// call, and a copy of the same text.
#include "CBenchWorld.h"
#include "Interleave.h"
#include "References.h"

#include "floor/FloorGetter.h"

#include <string>

namespace lucor::bench {

namespace {

// Calls of a getter in one turn: long enough that reading the clock around
// it costs nothing next to them.
constexpr int GETTER_CALLS = 10000;

lucor_IRangeValue* DelayRange(lucor_ILuController* controller)
{
    return lucor_ILuTiming_GetTriggerDelayTime(lucor_ILuController_GetTiming(controller), 0);
}

double RangeGetValue(lucor_IRangeValue* range, int count)
{
    return TimeRuns(count, [&] {
        benchmark::DoNotOptimize(range);
        benchmark::DoNotOptimize(lucor_IRangeValue_GetValue(range));
        return true;
    });
}

void RangeGetterBench(benchmark::State& state, const Turn& reference)
{
    CBenchWorld* world = WorldFor(state, WORLD_CONTROLLERS);
    if (!world)
        return;
    lucor_IRangeValue* range = DelayRange(world->Controller(0));
    RunInTurns(
        state, [&](int count) { return RangeGetValue(range, count); }, GETTER_CALLS, reference, GETTER_CALLS);
}

// The same exported shape from a library of nothing else.
void BM_RangeGetValueToFloor(benchmark::State& state)
{
    lucor_bench_FloorValue* value = lucor_bench_FloorValue_Get();
    RangeGetterBench(state, [&](int count) {
        return TimeRuns(count, [&] {
            benchmark::DoNotOptimize(value);
            benchmark::DoNotOptimize(lucor_bench_FloorValue_GetValue(value));
            return true;
        });
    });
}
BENCHMARK(BM_RangeGetValueToFloor)->UseManualTime();

void BM_RangeGetValueToVirtualCall(benchmark::State& state)
{
    IValue* value = &ReferenceValue();
    RangeGetterBench(state, [&](int count) {
        return TimeRuns(count, [&] {
            benchmark::DoNotOptimize(value);
            benchmark::DoNotOptimize(value->GetValue());
            return true;
        });
    });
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
