#pragma once

#include <QString>

namespace lucor {

// Compares dotted decimal version texts field by field as numbers: 1 when a
// is greater, -1 when it is less, 0 when equal. Missing fields and fields
// that are not decimal integers count as 0.
int CompareVersions(const QString& a, const QString& b);

} // namespace lucor
