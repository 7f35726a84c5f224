#include "FloorGetter.h"

#include "FloorValue.h"

using lucor::bench::IFloorValue;

lucor_bench_FloorValue* lucor_bench_FloorValue_Get(void)
{
    return reinterpret_cast<lucor_bench_FloorValue*>(&lucor::bench::FloorValue());
}

double lucor_bench_FloorValue_GetValue(lucor_bench_FloorValue* value)
{
    return reinterpret_cast<IFloorValue*>(value)->GetValue();
}
