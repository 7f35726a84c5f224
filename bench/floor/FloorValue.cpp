/*
 * Every caller gets the same static object, made on first call, whose getter returns a fixed
 * value.
 */
#include "FloorValue.h"

namespace lucor::bench {

namespace {

class CFloorValue : public IFloorValue
{
public:
    double GetValue() override { return m_value; }

private:
    double m_value = 2e-6;
};

} // namespace

IFloorValue& FloorValue()
{
    static CFloorValue value;
    return value;
}

} // namespace lucor::bench
