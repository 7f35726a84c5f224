#pragma once

// One fuzz target: a function from any bytes to nothing, which must neither
// crash, hang nor break an invariant (LUCOR_FUZZ_CHECK aborts, so that both
// libFuzzer and the corpus replay see it). Built as a libFuzzer program
// (LUCOR_FUZZER defined) it is that program's entry point; otherwise it
// registers itself with the corpus replay test.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace lucor::fuzz {

using TargetFunction = void (*)(const uint8_t* data, size_t size);

inline std::map<std::string, TargetFunction>& Targets()
{
    static std::map<std::string, TargetFunction> targets;
    return targets;
}

inline bool RegisterTarget(const char* name, TargetFunction function)
{
    Targets()[name] = function;
    return true;
}

[[noreturn]] inline void CheckFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: fuzz invariant broken: %s\n", file, line, condition);
    std::abort();
}

} // namespace lucor::fuzz

#define LUCOR_FUZZ_CHECK(condition)                                                                                    \
    ((condition) ? static_cast<void>(0) : ::lucor::fuzz::CheckFailed(#condition, __FILE__, __LINE__))

#ifdef LUCOR_FUZZER
#define LUCOR_FUZZ_TARGET(name)                                                                                        \
    static void name(const uint8_t* data, size_t size);                                                                \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)                                            \
    {                                                                                                                  \
        name(data, size);                                                                                              \
        return 0;                                                                                                      \
    }                                                                                                                  \
    static void name(const uint8_t* data, size_t size)
#else
#define LUCOR_FUZZ_TARGET(name)                                                                                        \
    static void name(const uint8_t* data, size_t size);                                                                \
    static const bool name##Registered = ::lucor::fuzz::RegisterTarget(#name, name);                                   \
    static void name(const uint8_t* data, size_t size)
#endif
