#pragma once

#include <QByteArray>

#include <initializer_list>

namespace lucor::test {

inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

} // namespace lucor::test
