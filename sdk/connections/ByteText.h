#pragma once

#include <QByteArray>
#include <QString>

namespace lucor {

// Texts go to devices as 8-bit Latin-1; a character outside it becomes '?'.
inline QByteArray TextToBytes(const QString& text)
{
    return text.toLatin1();
}

// Bytes from devices are text up to their first NUL byte.
inline QString BytesToText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.constData(),
                               static_cast<int>(qstrnlen(bytes.constData(), static_cast<uint>(bytes.size()))));
}

} // namespace lucor
