#pragma once

#include <QCoreApplication>

namespace lucor::test {

// Sockets need the application object's event dispatcher.
inline void EnsureCoreApplication()
{
    static int argc = 1;
    static char name[] = "connections_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        static QCoreApplication application(argc, argv);
}

} // namespace lucor::test
