#pragma once

#include <QString>

#include <string>

namespace lucor {

// Controller and lighthead texts are 8-bit Latin-1 inside the library.
inline QString FromDevice(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

inline std::string ToDevice(const QString& text)
{
    return text.toLatin1().toStdString();
}

// File names cross the library as UTF-8.
inline std::string ToLibraryPath(const QString& path)
{
    return path.toUtf8().toStdString();
}

} // namespace lucor
