/*
 * Sets up the file-size signal and the style before the application exists, filters X errors once
 * it does, then runs the client window.
 */
#include "main/CLucorClient.h"
#include "main/FileSizeSignal.h"
#include "main/ProgramStyle.h"
#include "main/WindowManagerRaces.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    lucor::LetWritesPastTheFileSizeLimitFail();
    lucor::SetProgramStyle();
    QApplication application(argc, argv);
    lucor::QuietWindowManagerRaces();
    lucor::CLucorClient window;
    window.show();
    return application.exec();
}
