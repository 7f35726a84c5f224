#include "main/CLucorClient.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

int main(int argc, char* argv[])
{
    // The program's look; Fusion where the plastique plugin is not installed.
    QStyle* style = QStyleFactory::create(QStringLiteral("plastique"));
    if (!style)
        style = QStyleFactory::create(QStringLiteral("Fusion"));
    QApplication::setStyle(style);

    QApplication application(argc, argv);
    lucor::CLucorClient window;
    window.show();
    return application.exec();
}
