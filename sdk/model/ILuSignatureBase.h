#pragma once

#include <vector>

namespace lucor {

// A lighthead EEPROM image. No virtual destructor: a signature is always
// destroyed through its concrete class.
class ILuSignatureBase
{
public:
    virtual int GetFamily() = 0;
    virtual std::vector<unsigned char> GetId() = 0;
    virtual int GetPagesCount() = 0;
    virtual std::vector<unsigned char> GetPage(int index) = 0;
    virtual bool ArePagesFull() = 0;

protected:
    ~ILuSignatureBase() = default;
};

} // namespace lucor
