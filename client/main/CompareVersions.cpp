/*
 * Compares dotted version texts numerically field by field, with Field reading each part and
 * turning a missing or non-decimal field into 0.
 */
#include "main/CompareVersions.h"

#include <QStringList>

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
    const QStringList fa = a.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList fb = b.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    // Runs to the longer text's field count, so "1.2" against "1.2.0" compares 1=1, 2=2, 0=0 and
    // gives 0, while "1.10" beats "1.9" because 10 > 9.
    const int count = qMax(fa.size(), fb.size());
    for (int i = 0; i < count; ++i) {
        const int x = Field(fa, i);
        const int y = Field(fb, i);
        if (x > y)
            return 1;
        if (x < y)
            return -1;
    }
    return 0;
}

} // namespace lucor
