// Direct exported getters against what they cannot beat: the same getter
// exported by a tiny library (FloorBench.cpp), a virtual call and a copy of
// the same text.
#include "CBenchWorld.h"
#include "References.h"

#include <string>

namespace lucor::bench {

namespace {

lucor_IRangeValue* DelayRange(lucor_ILuController* controller)
{
    return lucor_ILuTiming_GetTriggerDelayTime(lucor_ILuController_GetTiming(controller), 0);
}

void BM_RangeGetValue(benchmark::State& state)
{
    CBenchWorld* world = WorldFor(state, WORLD_CONTROLLERS);
    if (!world)
        return;
    lucor_IRangeValue* range = DelayRange(world->Controller(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(range);
        benchmark::DoNotOptimize(lucor_IRangeValue_GetValue(range));
    }
}
BENCHMARK(BM_RangeGetValue);

void BM_VirtualCall(benchmark::State& state)
{
    IValue* value = &ReferenceValue();
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(value->GetValue());
    }
}
BENCHMARK(BM_VirtualCall);

using TextGetter = const char* (*)(lucor_ILuController*);

void TextGetterBench(benchmark::State& state, TextGetter getter)
{
    CBenchWorld* world = WorldFor(state, WORLD_CONTROLLERS);
    if (!world)
        return;
    lucor_ILuController* controller = world->Controller(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(controller);
        benchmark::DoNotOptimize(getter(controller));
    }
    state.SetLabel(getter(controller));
}

// The text copied into a string that already holds one like it, as a result
// slot does.
void StringCopyBench(benchmark::State& state, TextGetter getter)
{
    CBenchWorld* world = WorldFor(state, WORLD_CONTROLLERS);
    if (!world)
        return;
    const std::string source = getter(world->Controller(0));
    std::string slot = source;
    for (auto _ : state) {
        benchmark::DoNotOptimize(source.data());
        slot = source;
        benchmark::DoNotOptimize(slot.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(source);
}

void BM_ControllerModelText(benchmark::State& state)
{
    TextGetterBench(state, lucor_ILuController_GetControllerModel);
}
BENCHMARK(BM_ControllerModelText);

void BM_ControllerModelCopy(benchmark::State& state)
{
    StringCopyBench(state, lucor_ILuController_GetControllerModel);
}
BENCHMARK(BM_ControllerModelCopy);

void BM_UniqueAddressText(benchmark::State& state)
{
    TextGetterBench(state, lucor_ILuController_GetUniqueAddress);
}
BENCHMARK(BM_UniqueAddressText);

void BM_UniqueAddressCopy(benchmark::State& state)
{
    StringCopyBench(state, lucor_ILuController_GetUniqueAddress);
}
BENCHMARK(BM_UniqueAddressCopy);

} // namespace

} // namespace lucor::bench
