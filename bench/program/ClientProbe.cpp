// LucorClient as its entry point makes it; while idle, with every
// controller that a search finds connected through its own Connect command.
#include "ProgramProbe.h"

#include "main/CLucorClient.h"
#include "main/ProgramStyle.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

constexpr int CONNECT_LIMIT_MS = 15000;

// Connects the rows one at a time: only that row is selected, the client's connect handler runs,
// and events are pumped until no transaction is pending. Returns -1 when one is still pending
// after CONNECT_LIMIT_MS; otherwise returns the number of rows whose selected controller reports
// connected.
int ConnectAll(lucor::CLucorClient& client)
{
    client.SearchControllers(true);
    QTreeWidget* tree = client.m_controllersTree;
    int connected = 0;
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        tree->clearSelection();
        tree->topLevelItem(row)->setSelected(true);
        client.OnConnectController();
        QElapsedTimer clock;
        clock.start();
        // Each processEvents call is capped at 10 ms, so the pending state and the clock are
        // checked often.
        while (client.IsTransactionPending() && clock.elapsed() < CONNECT_LIMIT_MS)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (client.IsTransactionPending())
            return -1;
        connected += client.SelectedController().IsConnected() ? 1 : 0;
    }
    return connected;
}

} // namespace

int main(int argc, char** argv)
{
    lucor::bench::ProbeProgram program;
    program.beforeApplication = lucor::SetProgramStyle;
    program.makeWindow = [] { return new lucor::CLucorClient; };
    program.prepare = [](QWidget* window) { return ConnectAll(*static_cast<lucor::CLucorClient*>(window)); };
    return lucor::bench::RunProbe(argc, argv, program);
}
