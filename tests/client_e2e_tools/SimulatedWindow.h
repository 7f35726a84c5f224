#pragma once

// The main window over the real library, in front of the controller
// simulator: network controllers on the addresses of the private namespace,
// serial ones on pseudo-terminals linked into a folder of the test's own,
// which is the only place the library and the terminal look for ports.
#include "ClientLogSupport.h"
#include "PrivateSerialFolder.h"
#include "SearchAgain.h"
#include "SimulatorSteps.h"
#include "TimeBounds.h"

#include "main/CFindDlg.h"
#include "simulator/CSimulator.h"

#include <lucor/LucorSDK.h>

#include <functional>
#include <memory>

namespace lucor::test {

// The folder the program is built in, with the pages it ships.
inline QString BuiltProgramFolder()
{
    return QStringLiteral(LUCOR_CLIENT_PROGRAM_DIR);
}

class SimulatedWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(links.IsValid());
        simulator.SetSerialLinkDir(links.Path());
        window = std::make_unique<CLucorClient>();
        window->SetProgramFolder(BuiltProgramFolder());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        window.reset(); // exits the library, which closes its connections
        simulator.Stop();
    }

    int AddNetwork(const sim::ControllerConfig& config) { return AddNetworkController(simulator, config); }
    int AddSerial(const sim::ControllerConfig& config) { return AddSerialController(simulator, config); }
    void StartSimulator() { ASSERT_TRUE(simulator.Start()) << qPrintable(simulator.LastError()); }

    // Searches through the find dialog for these kinds of connection.
    void Search(bool network, bool serial)
    {
        CFindDlg* find = window->FindDialog();
        OnNextModal([find, network, serial](QWidget*) {
            find->m_ethernetCB->setChecked(network);
            find->m_rs232CB->setChecked(serial);
            find->m_buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        ASSERT_TRUE(window->m_findButton->isEnabled());
        QTest::mouseClick(window->m_findButton, Qt::LeftButton);
    }
    // Searches again if need be (see SearchAgain.h) until listed() holds;
    // whether it does.
    bool SearchUntil(bool network, bool serial, const std::function<bool()>& listed)
    {
        return SearchUntilListed(
            [&] {
                Search(network, serial);
                return !HasFatalFailure();
            },
            listed);
    }

    int Rows() const { return window->m_controllersTree->topLevelItemCount(); }
    // Connection, model, name and group of a listed controller.
    QStringList Row(int row) const
    {
        const QTreeWidgetItem* item = window->m_controllersTree->topLevelItem(row);
        QStringList texts;
        for (int column = 0; item && column < item->columnCount(); ++column)
            texts << item->text(column);
        return texts;
    }
    // Selects the listed controller of this name; false when none is listed.
    bool SelectNamed(const QString& name)
    {
        for (int row = 0; row < Rows(); ++row) {
            if (Row(row).value(2) == name) {
                window->m_controllersTree->setCurrentItem(window->m_controllersTree->topLevelItem(row));
                return !window->SelectedController().IsNull();
            }
        }
        return false;
    }
    ILuController Selected() const { return window->SelectedController(); }

    bool Polling() const { return window->m_progressBar->isVisible(); }
    // Lets the transaction the window follows come to its end.
    bool WaitForTransaction()
    {
        return WaitUntil([this] { return !Polling(); }, 12000);
    }
    // Connect, and the read that follows it, as the buttons do.
    bool ConnectSelected()
    {
        if (!window->m_connectButton->isEnabled())
            return false;
        QTest::mouseClick(window->m_connectButton, Qt::LeftButton);
        return WaitForTransaction() && Selected().IsConnected();
    }
    // Starts the simulator, searches one kind of connection and connects
    // the one controller listed under this name.
    void FindAndConnect(bool network, const QString& name)
    {
        StartSimulator();
        ASSERT_TRUE(SearchUntil(network, !network, [this] { return Rows() > 0; }));
        ASSERT_EQ(Rows(), 1);
        ASSERT_TRUE(SelectNamed(name));
        ASSERT_TRUE(ConnectSelected());
    }
    bool ReadSelected()
    {
        if (!window->m_readButton->isEnabled())
            return false;
        QTest::mouseClick(window->m_readButton, Qt::LeftButton);
        return WaitForTransaction();
    }

    double OperationTimeout() const
    {
        return lucor_ILucorAPI_GetOperationTimeout(static_cast<lucor_ILucorAPI*>(window->Api().Handle()));
    }

    CPrivateSerialFolder links;
    sim::CSimulator simulator;
    std::unique_ptr<CLucorClient> window;
};

} // namespace lucor::test
