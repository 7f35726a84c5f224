#pragma once

// The object behind the floor getter's handle, of a class that the exported
// function's own source does not see, as the library's range values are.
namespace lucor::bench {

class IFloorValue
{
public:
    virtual ~IFloorValue() = default;
    virtual double GetValue() = 0;
};

IFloorValue& FloorValue();

} // namespace lucor::bench
