#pragma once

#include <QString>

namespace lucor {

// Dotted decimal versions compared field by field as numbers: 1 when a is
// greater, -1 when it is less, 0 when equal. A missing field, or one that
// is not a decimal integer, counts as 0 (so "1.2" equals "1.2.0").
int CompareVersions(const QString& a, const QString& b);

} // namespace lucor
