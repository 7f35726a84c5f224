// The reference program: an empty application with one window.
#include "ProgramProbe.h"

#include <QWidget>

int main(int argc, char** argv)
{
    lucor::bench::ProbeProgram program;
    program.makeWindow = [] { return new QWidget; };
    return lucor::bench::RunProbe(argc, argv, program);
}
