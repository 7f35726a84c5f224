#pragma once

// The floor of an exported getter: the shape of the library's range value
// getter (an exported C function that calls one virtual getter of the object
// behind its handle), exported from a tiny library built for the benchmark,
// so that the call through the procedure linkage table and the jump through
// the object's virtual table are all that is measured.
#ifdef __cplusplus
extern "C" {
#endif

typedef struct lucor_bench_FloorValue lucor_bench_FloorValue;

__attribute__((visibility("default"))) lucor_bench_FloorValue* lucor_bench_FloorValue_Get(void);
__attribute__((visibility("default"))) double lucor_bench_FloorValue_GetValue(lucor_bench_FloorValue* value);

#ifdef __cplusplus
}
#endif
