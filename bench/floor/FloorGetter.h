#pragma once

// The floor of an exported getter: the shape of the library's range value
// getter (an exported C function that calls one virtual getter of the object
// behind its handle), exported from a tiny library built for the benchmark,
// so that the call through the procedure linkage table and the jump through
// the object's virtual table are all that is measured. It takes the
// library's own range handle: both sides then read the same object, so
// where the object happens to lie in memory weighs on both alike.
#include <lucor/LucorSDK.h>

#ifdef __cplusplus
extern "C" {
#endif

__attribute__((visibility("default"))) double lucor_bench_Floor_GetValue(lucor_IRangeValue* range);

#ifdef __cplusplus
}
#endif
