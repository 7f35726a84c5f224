/*
 * Gives out one static object, made on first use, whose virtual getter returns its stored value.
 */
#include "References.h"

namespace lucor::bench {

namespace {

class CValue : public IValue
{
public:
    double GetValue() override { return m_value; }

private:
    double m_value = 2e-6;
};

} // namespace

IValue& ReferenceValue()
{
    static CValue value;
    return value;
}

} // namespace lucor::bench
