/*
 * Reads the object behind the handle through its one virtual getter.
 */
#include "floor/FloorGetter.h"

#include "model/IRangeValue.h"

double lucor_bench_Floor_GetValue(lucor_IRangeValue* range)
{
    return static_cast<lucor::IRangeValue*>(static_cast<void*>(range))->GetValue();
}
