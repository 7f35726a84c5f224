/*
 * Installs one application-wide style chosen by key through QStyleFactory.
 */
#include "main/ProgramStyle.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace lucor {

void SetProgramStyle()
{
    QStyle* style = QStyleFactory::create(QStringLiteral("plastique"));
    // create returns null when no style matches the key.
    if (!style)
        style = QStyleFactory::create(QStringLiteral("Fusion"));
    QApplication::setStyle(style);
}

} // namespace lucor
