#pragma once

#include <QString>
#include <QStringList>

namespace lucor {

// The program's data folders ("defs" with its "controllers" and "lights",
// "doc") beside it or a few folders above it.

// Looks for first/second in start and then in its parents, levels folders
// in all; a first-level folder without the second is taken itself. The
// absolute path found, or empty.
QString FindDataFolder(const QString& start, const QString& first, const QString& second, int levels);

// Whether a name from a device, a file or the library can stand as one
// part of a path: not empty, not "." or "..", no separator and no control
// character.
bool IsPlainPathPart(const QString& part);

// The path of a file below base from its parts; empty when base is empty
// or a part is not plain, so that such names never lead anywhere else.
QString PathBelow(const QString& base, const QStringList& parts);

} // namespace lucor
