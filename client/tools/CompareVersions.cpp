/*
 * Orders dotted version strings by their numeric fields, padding the shorter one with zeros.
 */
#include "CompareVersions.h"

#include <QStringList>

#include <algorithm>

namespace lucor {

namespace {

int Field(const QStringList& fields, int index)
{
    if (index >= fields.size())
        return 0;
    bool ok = false;
    const int value = fields[index].toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

int CompareVersions(const QString& a, const QString& b)
{
    const QStringList fieldsA = a.split('.');
    const QStringList fieldsB = b.split('.');
    // "1.10" against "1.9": 10 > 9 gives 1; a text comparison would put "1.10" first.
    const int count = std::max(fieldsA.size(), fieldsB.size());
    for (int i = 0; i < count; ++i) {
        const int x = Field(fieldsA, i);
        const int y = Field(fieldsB, i);
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

} // namespace lucor
