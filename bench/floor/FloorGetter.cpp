#include "floor/FloorGetter.h"

#include "host/References.h"

using lucor::bench::IValue;

lucor_bench_FloorValue* lucor_bench_FloorValue_Get(void)
{
    return reinterpret_cast<lucor_bench_FloorValue*>(&lucor::bench::ReferenceValue());
}

double lucor_bench_FloorValue_GetValue(lucor_bench_FloorValue* value)
{
    return reinterpret_cast<IValue*>(value)->GetValue();
}
