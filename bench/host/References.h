#pragma once

// What the getters are measured against, built apart from the benchmarks so
// that the compiler cannot see through the call.
namespace lucor::bench {

class IValue
{
public:
    virtual ~IValue() = default;
    virtual double GetValue() = 0;
};

// An object behind the interface, of a class the caller never sees.
IValue& ReferenceValue();

} // namespace lucor::bench
