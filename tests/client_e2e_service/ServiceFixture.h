#pragma once

// The main window over the real library, with the simulator's controllers
// found by a search from the window: over the private namespace's network
// only, or over the simulator's pseudo-terminals only (LUCOR_SERIAL_DIR
// names its link folder, so no port of the machine is ever opened).

#include "PrivateSerialFolder.h"
#include "SearchAgain.h"
#include "client/ClientTestSupport.h"
#include "client_signature/ModalResponder.h"
#include "main/CFindDlg.h"
#include "main/CLucorClient.h"
#include "simulator/CSimulator.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lucor::test {

class ServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(links.IsValid());
        simulator.SetSerialLinkDir(links.Path());
    }
    void TearDown() override
    {
        window.reset(); // the library goes with its connections
        simulator.Stop();
    }

    // Adds the controller to the simulator, starts it and opens the window.
    void Start(const sim::ControllerConfig& config, bool serial)
    {
        index = serial ? simulator.AddSerialController(config) : simulator.AddNetworkController(config);
        ASSERT_EQ(index, 0) << qPrintable(simulator.LastError());
        ASSERT_TRUE(simulator.Start()) << qPrintable(simulator.LastError());
        window = std::make_unique<CLucorClient>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // A search from the window over one kind of connection (again if need
    // be, see SearchAgain.h), then the one controller found selected and
    // connected, which reads it.
    void SearchAndConnect(bool serial)
    {
        CFindDlg* find = window->FindDialog();
        const auto search = [&] {
            OnNextModal([find, serial](QWidget*) {
                find->m_ethernetCB->setChecked(!serial);
                find->m_rs232CB->setChecked(serial);
                find->m_buttonBox->button(QDialogButtonBox::Ok)->click();
            });
            QTest::mouseClick(window->m_findButton, Qt::LeftButton);
            return true;
        };
        ASSERT_TRUE(SearchUntilListed(search, [this] { return window->m_controllersTree->topLevelItemCount() > 0; }));
        ASSERT_EQ(window->m_controllersTree->topLevelItemCount(), 1);
        window->m_controllersTree->setCurrentItem(window->m_controllersTree->topLevelItem(0));
        ASSERT_TRUE(window->m_connectButton->isEnabled());
        QTest::mouseClick(window->m_connectButton, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([this] { return !window->IsTransactionPending(); }, 15000));
        ASSERT_TRUE(Controller().IsConnected());
    }

    ILuController Controller() const { return window->SelectedController(); }

    // Runs the body on the next dialog the window opens modally, then closes
    // that dialog; false when none opened.
    template <typename Dialog>
    bool InNextDialog(const std::function<void()>& open, const std::function<void(Dialog&)>& body)
    {
        bool ran = false;
        OnNextModal([&](QWidget* modal) {
            ran = true;
            auto* dialog = qobject_cast<Dialog*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "opened: " << modal->objectName().toStdString();
                modal->close();
                return;
            }
            // Boxes that open above it are for the body's responders.
            dialog->setProperty("answered", true);
            body(*dialog);
            dialog->reject();
        });
        open();
        return ran;
    }

    CPrivateSerialFolder links;
    sim::CSimulator simulator; // outlives the window
    int index = -1;
    std::unique_ptr<CLucorClient> window;
};

} // namespace lucor::test
