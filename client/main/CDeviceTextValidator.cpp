/*
 * Scans every character and returns Invalid at the first zero or any above 0xFF; there is no
 * intermediate state.
 */
#include "main/CDeviceTextValidator.h"

namespace lucor {

CDeviceTextValidator::CDeviceTextValidator(QObject* parent) : QValidator(parent)
{
}

QValidator::State CDeviceTextValidator::validate(QString& input, int&) const
{
    for (const QChar character : qAsConst(input)) {
        if (character.unicode() == 0 || character.unicode() > 0xFF)
            return Invalid;
    }
    return Acceptable;
}

} // namespace lucor
